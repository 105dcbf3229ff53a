// Entropy prices of the LZ symbols.
#include "packer/lz/LzPrices.h"

#include <cmath>
#include <cstring>

namespace lbx {

namespace {

// -log2(count / total) in 1/16 bit; an unseen symbol is priced as one seen
// half a time, capped at the longest code the tables allow.
void EntropyPrices(const std::uint32_t* counts, std::uint32_t symbols, std::uint32_t* prices) {
  std::uint64_t total = 0;
  for (std::uint32_t s = 0; s < symbols; ++s) total += counts[s];
  // The extra 1.0 keeps the logarithm defined for an empty table: with no counts at all, every
  // symbol gets log2(1 / 0.5) = 1 bit, a price of 16.
  const double all = static_cast<double>(total) + 1.0;
  for (std::uint32_t s = 0; s < symbols; ++s) {
    const double count = counts[s] != 0 ? counts[s] : 0.5;
    double bits = std::log2(all / count);
    // A prefix code spends at least one bit per symbol, so 900 of 999 counts (about 0.15 bit)
    // still costs 16.
    if (bits < 1.0) bits = 1.0;
    if (bits > 15.0 && counts[s] == 0) bits = 15.0;
    prices[s] = static_cast<std::uint32_t>(bits * kPriceScale + 0.5);
  }
}

}  // namespace

void LzStatistics::Clear() { std::memset(this, 0, sizeof *this); }

void LzPrices::FromStatistics(const LzStatistics& statistics, const DistanceSlots& slots, std::uint32_t favoured) {
  // Only the pointer is kept and Match() reads through it later, so slots must outlive these
  // prices.
  slots_ = &slots;
  EntropyPrices(statistics.main, kLzMainSymbols, main_);
  std::uint32_t lengths[kLzLengthSymbols];
  EntropyPrices(statistics.length, kLzLengthSymbols, lengths);
  std::uint32_t distances[kLzDistanceSymbols];
  EntropyPrices(statistics.distance, kLzDistanceSymbols, distances);

  // Zeroes only the main symbol's price; extra bits, length symbols and distance slots still cost.
  // It has to run before the tables below, which copy from main_.
  auto favour = [&](std::uint32_t cls, std::uint32_t first, std::uint32_t last) {
    if ((favoured & cls) == 0) return;
    for (std::uint32_t s = first; s <= last; ++s) main_[s] = 0;
  };
  favour(kLzClassLastRepeat, kLzLastRepeatMatch, kLzLastRepeatMatch);
  favour(kLzClassLastDistanceByte, kLzLastDistanceByte, kLzLastDistanceByte);
  favour(kLzClassRepeat, kLzFirstRepeat, kLzFirstShort2 - 1);
  favour(kLzClassShort2, kLzFirstShort2, kLzFirstShort3 - 1);
  favour(kLzClassShort3, kLzFirstShort3, kLzFirstLong - 1);
  favour(kLzClassLong, kLzFirstLong, kLzLongEscape - 1);
  favour(kLzClassLongEscape, kLzLongEscape, kLzLongEscape);

  for (std::uint32_t s = 0; s < kLzDistanceSymbols; ++s) distance_[s] = distances[s] + kPriceScale * slots.extraBits[s];
  for (std::uint32_t d = 0; d < 256; ++d) {
    const std::uint32_t i = SlotOf(kShort2Base, 8, d);
    short2_[d] = main_[kLzFirstShort2 + i] + kPriceScale * kShort2Bits[i];
  }
  // The extra bits are left out here because Match() adds them per distance.
  for (std::uint32_t i = 0; i < 16; ++i) short3_[i] = main_[kLzFirstShort3 + i];

  escapeLong_ = main_[kLzLongEscape] + kPriceScale * kLzEscapeLengthBits;
  escapeRepeat_ = lengths[kLzRepeatEscape] + kPriceScale * kLzEscapeLengthBits;
  // Lengths under 4 just hold the escape price as filler.
  for (std::uint32_t length = 0; length < kTableLengths; ++length) {
    std::uint32_t price = escapeLong_;
    if (length >= 4 && length <= 259) {
      const std::uint32_t t = LengthSlot(length - 4);
      const std::uint32_t table = main_[kLzFirstLong + t] + kPriceScale * kLengthBits[t];
      // The escape field cannot express a length below its base, so there the table price wins
      // even when dearer; from the base up to 259 the cheaper form counts.
      if (length < kLzEscapeLengthBase || table < price) price = table;
    }
    longLength_[length] = price;
    // Far distances count lengths from 3 instead of 2: length 10 is looked up as 8 when near, as 7
    // when far.
    for (std::uint32_t far = 0; far < 2; ++far) {
      const std::uint32_t offset = 2 + far;
      std::uint32_t repeat = escapeRepeat_;
      // Testing length >= offset first keeps the unsigned subtraction from wrapping.
      if (length >= offset && length - offset <= 255) {
        const std::uint32_t t = LengthSlot(length - offset);
        const std::uint32_t table = lengths[t] + kPriceScale * kLengthBits[t];
        if (length < kLzEscapeLengthBase || table < repeat) repeat = table;
      }
      repeatLength_[far][length] = repeat;
    }
  }

  // Each literal price weighs by its count: 3 at 32 and 1 at 64 average (96 + 64) / 4 = 40.
  std::uint64_t literals = 0;
  std::uint64_t weighted = 0;
  for (std::uint32_t b = 0; b < 256; ++b) {
    literals += statistics.main[b];
    weighted += std::uint64_t{statistics.main[b]} * main_[b];
  }
  if (literals == 0) {
    // No literal seen: the plain mean, so that it agrees with the prices themselves.
    for (std::uint32_t b = 0; b < 256; ++b) weighted += main_[b];
    // Also keeps the division below from dividing by zero.
    literals = 256;
  }
  averageLiteral_ = static_cast<std::uint32_t>(weighted / literals);
}

}  // namespace lbx
