// The encoder of methods 1 to 4: LZ77 over a window of up to 8 MiB of reach
// (the format's distance codes end there; larger windows only enlarge the
// decoder's output chunks), with canonical prefix codes in blocks that each
// carry their own tables, raw range-coded blocks where LZ gains nothing, and
// the forward data filters chosen from the content.
//
// Levels 1 and 2 use hash chains and lazy parsing, levels 3 to 9 binary trees
// and an optimal parse priced from the block's own statistics, searched deeper
// and repeated more often as the level grows. Every block is priced in all its forms (one table
// pre-coded or delta-coded, two tables, extended distances) and as raw
// blocks, and the cheapest is written.
//
// One encoder packs the entries of a solid run in order: it keeps the window,
// the match finder and the window position from entry to entry, exactly as
// the decoder keeps its window, so a solid entry refers back into the
// previous ones and its filters cut their chunks where the decoder's do.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "packer/lz/ForwardFilters.h"
#include "packer/lz/LzBlockWriter.h"
#include "packer/lz/LzPackedEntry.h"
#include "packer/lz/LzParser.h"
#include "packer/lz/LzPrices.h"
#include "packer/lz/MatchFinder.h"
#include "packer/lz/RawBlockEncoder.h"
#include "startup/ResultCode.h"

namespace lbx {

// Switches that pin down what the encoder would otherwise choose, so that
// tests reach every feature of the format. Not offered on the command line.
struct LzForcing {
  std::int32_t blockKind = -1;  // -1 the cheaper, 0 code blocks only, 1 raw blocks only
  LzBlockChoices block;         // table mode, switch symbol, extended distances
  std::uint32_t allowedClasses = kLzAllClasses;
  std::uint32_t favouredClasses = 0;  // priced as free, so the parse takes them wherever it can
  bool rawLayoutFixed = false;
  RawBlockLayout rawLayout;
  std::uint32_t maxBlockSymbols = 32767;
  bool filtersFixed = false;  // use `filters` instead of looking at the content
  LzFilterSettings filters;
};

struct LzEncoderOptions {
  std::uint32_t level = 5;           // 1 (fastest) to 9 (smallest)
  std::uint32_t dictionarySize = 0;  // a power of two, 2^15 to 2^30; 0 chooses from sizeHint and level
  // Bytes of all entries to come (a solid run's total), 0 if unknown. No match
  // reaches farther back than this, so the match finder is sized by it even
  // where the dictionary is larger.
  std::uint64_t sizeHint = 0;
  LzForcing forcing;
};

// What the encoder did, for tests and reports.
struct LzEncoderCounts {
  std::uint64_t mainSymbols[kLzMainSymbols] = {};
  std::uint32_t codeBlocks[3] = {};  // by LzTableMode
  std::uint32_t extendedBlocks = 0;
  std::uint32_t rawBlocks = 0;
  std::uint32_t rawSampleKinds[2] = {};
};


class LzEncoder {
 public:
  explicit LzEncoder(const LzEncoderOptions& options);
  // The dictionary chosen where none is given: the level's, but no larger than
  // the smallest that holds sizeHint bytes (a hint of 0: the level's).
  static std::uint32_t DefaultDictionarySize(std::uint32_t level, std::uint64_t sizeHint);
  LzEncoder(const LzEncoder&) = delete;
  LzEncoder& operator=(const LzEncoder&) = delete;

  // Packs one entry. solid continues the previous entry's window (the first
  // entry an encoder packs is never solid, as for the decoder). 28003 when
  // memory runs out, 28008 for a dictionary size the format cannot name.
  ResultCode Encode(std::span<const std::uint8_t> data, bool solid, LzPackedEntry* out);

  // The same for an entry read in pieces, so that it need not be in memory:
  // BeginEntry with the entry's size and the filters to apply (which must be
  // able to represent it, see ApplyForwardFilters; ignored for an empty
  // entry), AddPiece for its bytes in order (filtered in place; with filters,
  // every piece but the last ends where a decoder chunk ends: a multiple of
  // the window size past WindowStart), TakeOutput now and then for the packed
  // bytes so far, FinishEntry with the CRC of the bytes for the rest.
  ResultCode BeginEntry(std::uint64_t size, bool solid, const LzFilterSettings& filters);
  void AddPiece(std::uint8_t* bytes, std::size_t count);
  // Appends the packed bytes finished so far to into.
  void TakeOutput(std::vector<std::uint8_t>* into) { writer_.TakeWords(into); }
  // Given, the packed bytes go to output as they are finished (after every
  // stretch of parsing, some hundred KiB of input), which must take them
  // out of the vector; FinishEntry hands over only the rest.
  void SetOutput(std::function<void(std::vector<std::uint8_t>&)> output) { output_ = std::move(output); }
  void FinishEntry(std::uint32_t dataCrc, LzPackedEntry* out);
  // The decoder's window position where the next entry starts.
  std::uint32_t WindowStart(bool solid) const { return started_ && solid ? ringPos_ : 0; }

  std::uint32_t DictionarySize() const { return windowSize_; }
  const LzEncoderCounts& Counts() const { return counts_; }

 private:
  struct Level {
    std::uint32_t depth;
    std::uint32_t niceLength;
    bool binaryTree;
    bool optimal;
    std::uint32_t passes;
    std::uint32_t lazySteps;
    std::uint32_t dictionaryLog;
    std::uint32_t rawEffort;
    std::uint32_t regionBytes;
    std::uint32_t splitParts;  // pieces a parsed block may be cut into
    std::uint32_t accelerateAfter;  // positions without a match before the finder skips ahead
  };
  static const Level& LevelFor(std::uint32_t level);

  ResultCode Prepare();
  // Moves the buffer down to the reach of the window before more bytes come in.
  void Slide();
  // Takes bytes of the entry (filtered) into the buffer and packs every whole slice.
  void Feed(const std::uint8_t* bytes, std::size_t count);
  // Packs the bytes taken in and not yet packed.
  void EncodePending();
  void EncodeRange(std::uint32_t from, std::uint32_t to, LzBitWriter& out);
  // Parses one block's worth from p on into items_; returns where it ends.
  std::uint32_t ParseBlock(std::uint32_t p, LzCoderState& state);
  // Writes items_[0, count), whose plan as one block is whole, as the blocks that cost least.
  void WriteItems(LzBitWriter& out, std::uint32_t count, const LzBlockPlan& whole);
  void WriteBlock(LzBitWriter& out, std::uint32_t begin, std::uint32_t end, const LzBlockPlan& plan);
  void WriteRaw(LzBitWriter& out, std::uint32_t from, std::uint32_t to);
  // Bits of [from, to) as raw blocks, the first starting at window position ring.
  std::uint64_t RawBits(std::uint32_t from, std::uint32_t to, std::uint32_t ring);
  // The first stretch of the block parsed from p that raw blocks code for
  // less: its first item and its bytes.
  bool FindRawStretch(std::uint32_t p, const LzBlockPlan& plan, std::uint32_t* item, std::uint32_t* from,
                      std::uint32_t* to);
  // Splits [from, to) into raw blocks that neither pass 32767 bytes nor the window end.
  template <typename Visit>
  void ForEachRawPiece(std::uint32_t from, std::uint32_t to, std::uint32_t ring, Visit visit) const;

  LzEncoderOptions options_;
  const Level* level_ = nullptr;
  std::uint32_t windowSize_ = 0;
  std::uint32_t dictionaryIndex_ = 0;
  const DistanceSlots* slots_ = &kDistanceSlots1M;
  std::uint32_t maxDistance_ = 0;
  bool prepared_ = false;
  bool started_ = false;

  MatchFinder finder_;
  LzParser parser_;
  RawBlockEncoder raw_;
  LzPrices prices_;
  bool havePrices_ = false;
  LzParseRules rules_;

  std::vector<std::uint8_t> buffer_;  // the reach of the window, then the entry's bytes
  std::uint32_t capacity_ = 0;
  std::uint32_t ringPos_ = 0;  // the decoder's window position after the bytes packed so far
  std::uint32_t pending_ = 0;  // bytes at the end of buffer_ taken in but not yet packed
  LzCoderState state_;
  std::vector<LzItem> items_;
  LzEncoderCounts counts_;

  // The entry being packed.
  LzBitWriter writer_;
  std::function<void(std::vector<std::uint8_t>&)> output_;
  std::vector<std::uint8_t> finished_;  // bytes on their way to output_
  std::optional<ForwardFilterRun> filterRun_;
  LzFilterSettings filters_;
  std::uint64_t entrySize_ = 0;
};

}  // namespace lbx
