// What symbols cost, for the parsers: prices in 1/16 bit, estimated from the
// symbol counts of a block (the entropy of each symbol, so that a parse made
// under these prices favours what the block's own codes will make cheap).
#pragma once

#include <cstdint>
#include <vector>

#include "packer/lz/LzSymbols.h"

namespace lbx {

inline constexpr std::uint32_t kPriceScale = 16;  // prices are in 1/16 bit

// Symbol counts of a block or a parse: the three tables that the parse chooses
// between (the low-bits table and the two-table split are the block writer's
// business).
struct LzStatistics {
  std::uint32_t main[kLzMainSymbols];
  std::uint32_t length[kLzLengthSymbols];
  std::uint32_t distance[kLzDistanceSymbols];

  void Clear();
  void Add(const LzItem& item) {
    ++main[item.symbol];
    if (item.symbol >= kLzFirstRepeat && item.symbol < kLzFirstShort2) ++length[item.lengthSymbol];
    if (item.symbol >= kLzFirstLong) ++distance[item.slot];
  }
  void Add(const std::vector<LzItem>& items) {
    for (const LzItem& item : items) Add(item);
  }
};

// Classes of main symbols, for the switches that steer a parse in tests.
enum LzSymbolClass : std::uint32_t {
  kLzClassLastRepeat = 1u << 0,        // 256
  kLzClassLastDistanceByte = 1u << 1,  // 257
  kLzClassRepeat = 1u << 2,            // 258-261
  kLzClassShort2 = 1u << 3,            // 262-269
  kLzClassShort3 = 1u << 4,            // 270-285
  kLzClassLong = 1u << 5,              // 286-309
  kLzClassLongEscape = 1u << 6,        // 310
  kLzAllClasses = (1u << 7) - 1,
};

class LzPrices {
 public:
  // From counts; symbols never seen get the price of a rare one. favoured
  // classes cost nothing (tests use this to steer the parse onto them).
  void FromStatistics(const LzStatistics& statistics, const DistanceSlots& slots, std::uint32_t favoured = 0);

  std::uint32_t Literal(std::uint8_t byte) const { return main_[byte]; }
  std::uint32_t Main(std::uint32_t symbol) const { return main_[symbol]; }
  // A repeat-distance match: symbol and length, without the repeat symbol.
  std::uint32_t RepeatLength(std::uint32_t length, std::uint32_t distance) const {
    const std::uint32_t far = distance > kLzLongRepeatDistance ? 1 : 0;
    return length < kTableLengths ? repeatLength_[far][length] : escapeRepeat_;
  }
  std::uint32_t Repeat(std::uint32_t index, std::uint32_t length, std::uint32_t distance) const {
    return main_[kLzFirstRepeat + index] + RepeatLength(length, distance);
  }
  // A match with its own distance; the pair must be codable.
  std::uint32_t Match(std::uint32_t length, std::uint32_t distance) const {
    const std::uint32_t d = distance - 1;
    if (length == 2) return short2_[d];
    if (length == 3 && distance <= kLzShort3MaxDistance) return short3_[Short3Index(d)] + kPriceScale * Short3Bits(d);
    const std::uint32_t lengthPrice = length < kTableLengths ? longLength_[length] : escapeLong_;
    const std::uint32_t slot = DistanceSlot(*slots_, d);
    return lengthPrice + distance_[slot];
  }
  // Mean price of a literal under the block's literal counts.
  std::uint32_t AverageLiteral() const { return averageLiteral_; }

 private:
  static constexpr std::uint32_t kTableLengths = 260;  // lengths priced by table; beyond only the escapes
  static std::uint32_t Short3Index(std::uint32_t d) { return d < 2 ? d : 32u - static_cast<std::uint32_t>(__builtin_clz(d)); }
  static std::uint32_t Short3Bits(std::uint32_t d) { return kShort3Bits[Short3Index(d)]; }

  const DistanceSlots* slots_ = &kDistanceSlots1M;
  std::uint32_t main_[kLzMainSymbols] = {};
  std::uint32_t distance_[kLzDistanceSymbols] = {};  // slot symbol plus its extra bits
  std::uint32_t short2_[256] = {};
  std::uint32_t short3_[16] = {};
  std::uint32_t longLength_[kTableLengths] = {};
  std::uint32_t repeatLength_[2][kTableLengths] = {};
  std::uint32_t escapeLong_ = 0;
  std::uint32_t escapeRepeat_ = 0;
  std::uint32_t averageLiteral_ = 8 * kPriceScale;
};

}  // namespace lbx
