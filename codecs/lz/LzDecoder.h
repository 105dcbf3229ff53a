// The decoder of methods 1 to 4: LZ77 over a sliding window of 32 KiB to
// 1 GiB, with symbols in canonical prefix codes that each block brings along,
// and range-coded raw blocks for data that does not compress as LZ.
//
// A block header says how many main symbols follow and carries the code
// lengths of its tables: the main table (or two, the second used after a
// symbol above `switchSymbol`), the repeat-length table, the distance-slot
// table and, in blocks with extended distances, a table for the low 4 bits of
// long distances. Main symbols are literals (0-255), the last repeat match
// (256), one byte from the last distance (257), one of four repeat distances
// (258-261), short matches of length 2 and 3 (262-285) and long matches
// (286-310).
//
// The window is kept from entry to entry; a solid entry continues it, which is
// how one file can refer back into the previous one. Damaged streams end with
// 28080 through DamagedIf, before any read or write could leave the window or
// a table.
#pragma once

#include <cstdint>

#include "codecs/DecodeContext.h"
#include "codecs/EntryDecoder.h"
#include "codecs/PrefixTable.h"
#include "codecs/WindowOutput.h"
#include "codecs/lz/LzTables.h"
#include "codecs/lz/RawBlockCoder.h"
#include "startup/ResultCode.h"

namespace lbx {

class LzDecoder final : public EntryDecoder {
 public:
  static constexpr std::uint32_t kMainSymbols = 311;
  static constexpr std::uint32_t kLengthSymbols = 25;
  static constexpr std::uint32_t kDistanceSymbols = 54;
  static constexpr std::uint32_t kLowBitsSymbols = 16;
  static constexpr std::uint32_t kPreCodeSymbols = 19;

  // Allocates the six tables and the raw-block models; the context must outlive
  // the decoder.
  ResultCode Setup(DecodeContext& context) override;
  void DecodeFile(const DecodeRequest& request) override;

  // For tests: the decoder's window and repeat distances.
  const WindowOutput& Output() const { return output_; }
  const std::uint32_t* RepDistances() const { return repDistances_; }

 private:
  enum class BlockKind { kFailed, kCode, kRaw };
  enum class FastResult { kNone, kDecoded, kDamaged };

  BlockKind ReadBlockHeader(RawBlockHeader* raw);
  bool ReadCodeTables();
  // A raw block straight into the window; false when the entry must stop.
  bool DecodeRawBlock(const RawBlockHeader& raw);
  // As many main symbols as can be decoded with the state in registers
  // (LzFastLoop.cpp): kNone when not even one could (near the window end, the
  // bit reader's refill point or a block end), then DecodeSymbol takes a step.
  FastResult DecodeFast(BitReader& reader);
  template <bool kTwoTables>
  FastResult DecodeFastWith(BitReader& reader);
  // One main symbol; false when the entry must stop (damaged data).
  bool DecodeSymbol(BitReader& bits);
  bool ReadDistance(BitReader& bits, std::uint32_t* distance);
  bool Match(std::uint32_t length, std::uint32_t distance);

  DecodeContext* context_ = nullptr;
  RawBlockCoder raw_;
  WindowOutput output_;
  std::uint32_t started_ = 0;
  const DistanceSlots* slots_ = &kDistanceSlots1M;

  PrefixTable preCode_;
  PrefixTable mainA_;
  PrefixTable mainB_;
  PrefixTable lengths_;
  PrefixTable distances_;
  PrefixTable lowBits_;

  std::uint32_t lastRepLength_ = 0;
  std::uint32_t lastRepDistance_ = 0;
  std::uint32_t repDistances_[4] = {};
  std::uint32_t lastDistance_ = 0;
  std::uint32_t blockSymbolsLeft_ = 0;
  std::uint32_t switchSymbol_ = 0;
  std::uint32_t previousSymbol_ = 0;
  bool twoTables_ = false;
  bool extendedDistances_ = false;

  // Counts of the entry being decoded.
  std::uint64_t remaining_ = 0;
  std::uint64_t decoded_ = 0;
};

}  // namespace lbx
