// The encoder of method 7: LZ77 over a window of 32 KiB to 1 GiB (distances
// reach 32 MiB at most) in which every decision is range-coded with the
// decoder's own adaptive models, with the forward data filters chosen from the
// content as for the LZ method.
//
// Levels 1 and 2 use hash chains and a greedy parse (2 with one byte of
// lookahead), levels 3 to 5 short hash chains and the optimal parse, levels 6
// to 9 binary trees and the optimal parse, searched deeper and with longer
// segments as the level grows. Prices come from the models as they stand when
// a segment is parsed.
//
// One encoder packs the entries of a solid run in order: it keeps the window,
// the match finder, the window position and every model from entry to entry,
// exactly as the decoder keeps them, while the step state starts afresh in
// every entry.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "packer/lz/ForwardFilters.h"
#include "packer/lz/LzPackedEntry.h"
#include "packer/lz/MatchFinder.h"
#include "packer/method7/Method7Parser.h"
#include "packer/method7/Method7Prices.h"
#include "packer/method7/Method7StepCoder.h"
#include "startup/ResultCode.h"

namespace lbx {

struct Method7EncoderOptions {
  std::uint32_t level = 5;           // 1 (fastest) to 9 (smallest)
  std::uint32_t dictionarySize = 0;  // a power of two, 2^15 to 2^30; 0 chooses from sizeHint and level
  // Bytes of all entries to come (a solid run's total), 0 if unknown: no match
  // reaches farther back, so the match finder is sized by it.
  std::uint64_t sizeHint = 0;
  // The match finder may run on a thread of its own, one region ahead of the
  // parse; the packed bytes are the same either way.
  bool finderThread = false;
  bool filtersFixed = false;  // use `filters` instead of looking at the content
  LzFilterSettings filters;
};

// A method-7 entry carries the same fields as an LZ one.
using Method7PackedEntry = LzPackedEntry;

class Method7Encoder {
 public:
  explicit Method7Encoder(const Method7EncoderOptions& options);
  Method7Encoder(const Method7Encoder&) = delete;
  Method7Encoder& operator=(const Method7Encoder&) = delete;

  // The dictionary chosen where none is given: the level's, but no larger than
  // the smallest that holds sizeHint bytes (a hint of 0: the level's).
  static std::uint32_t DefaultDictionarySize(std::uint32_t level, std::uint64_t sizeHint);

  // Packs one entry. solid continues the previous entry's window and models
  // (the first entry an encoder packs is never solid, as for the decoder).
  // 28003 when memory runs out, 28008 for a dictionary size the format cannot name.
  ResultCode Encode(std::span<const std::uint8_t> data, bool solid, Method7PackedEntry* out);

  // The same for an entry read in pieces: BeginEntry with the entry's size and
  // the filters to apply (which must be able to represent it, see
  // ApplyForwardFilters), AddPiece for its bytes in order (filtered in place;
  // every piece but the last ends where a decoder chunk ends: a multiple of
  // the window size past WindowStart), FinishEntry with the CRC of the bytes.
  ResultCode BeginEntry(std::uint64_t size, bool solid, const LzFilterSettings& filters);
  void AddPiece(std::uint8_t* bytes, std::size_t count);
  void FinishEntry(std::uint32_t dataCrc, Method7PackedEntry* out);
  // Coded bytes of the entry so far.
  std::size_t CodedBytes() const { return coded_.size(); }
  // The decoder's window position where the next entry starts.
  std::uint32_t WindowStart(bool solid) const { return started_ && solid ? ringPos_ : 0; }

  std::uint32_t DictionarySize() const { return windowSize_; }
  const Method7Counts& Counts() const { return coder_.Counts(); }

 private:
  struct Level {
    std::uint32_t depth;
    std::uint32_t niceLength;
    bool binaryTree;
    bool optimal;
    std::uint32_t lazySteps;
    std::uint32_t segment;
    std::uint32_t dictionaryLog;
    std::uint32_t accelerateAfter;
    std::uint32_t thenGap;  // 0: no combined steps
  };
  static const Level& LevelFor(std::uint32_t level);

  ResultCode Prepare();
  void Slide();
  void EncodeRange(std::uint32_t from, std::uint32_t to);
  void Emit(const Method7Step& step, std::uint32_t pos);

  Method7EncoderOptions options_;
  const Level* level_ = nullptr;
  std::uint32_t windowSize_ = 0;
  std::uint32_t dictionaryIndex_ = 0;
  std::uint32_t maxDistance_ = 0;
  bool prepared_ = false;
  bool started_ = false;

  MatchFinder finder_;
  Method7Parser parser_;
  Method7Prices prices_;
  Method7StepCoder coder_;
  Method7ParseRules rules_;

  std::vector<std::uint8_t> buffer_;  // the reach of the window, then the entry's bytes
  std::uint32_t capacity_ = 0;
  std::uint32_t ringPos_ = 0;  // the decoder's window position at the start of the entry
  std::vector<Method7Step> steps_;

  // The entry being packed.
  std::optional<ForwardFilterRun> filterRun_;
  LzFilterSettings filters_;
  std::vector<std::uint8_t> coded_;
  std::uint64_t entrySize_ = 0;
};

}  // namespace lbx
