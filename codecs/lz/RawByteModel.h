// The byte model of the LZ raw blocks, built for speed: 256 symbols that start
// at frequency 8, gain 8 per decoded byte and are halved once the total passes
// 4096. It holds the same frequencies and cumulative counts as an
// AdaptiveFrequencyModel(256, 8, 4096) step for step, so a stream decodes the
// same; only the layout differs.
//
// Why it is fast: the total never leaves 2048..4104, so every count fits in 16
// bits, and the cumulative counts are kept as 16 groups of 16 symbols: the
// count before each group (groupStart) and, inside each group, the count
// before each symbol (withinGroup). Finding a target's symbol is then two
// compares of 16 lanes (SSE2, a mask move and a bit scan each, no branches),
// and the update adds the increment to exactly the lanes
// those compares found above the target, because cumulative counts grow
// strictly (every frequency is at least 1). The Fenwick tree needed an 8-step
// descent with a hard-to-predict branch at every step and an 8-step update.
//
// Invariants: groupStart[0] == 0, withinGroup[g][0] == 0, both strictly
// increasing; groupStart[g] + withinGroup[g][j] is the sum of the frequencies
// of the symbols before 16 g + j; total is the sum of all frequencies.
#pragma once

#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace lbx {

class RawByteModel {
 public:
  static constexpr std::uint32_t kSymbolCount = 256;
  static constexpr std::uint32_t kIncrement = 8;
  static constexpr std::uint32_t kLimit = 4096;
  // The totals the model can have: every frequency is at least 1 after a
  // halving, which leaves at least half of a total above kLimit.
  static constexpr std::uint32_t kLeastTotal = kSymbolCount * kIncrement / 2;
  static constexpr std::uint32_t kGreatestTotal = kLimit + kIncrement;

  struct Symbol {
    std::uint32_t value;
    std::uint32_t lowCount;   // cumulative count before the symbol
    std::uint32_t frequency;  // its frequency before the update
  };

  void Reset();

  std::uint32_t Total() const { return total_; }
  std::uint32_t Frequency(std::uint32_t symbol) const { return frequency_[symbol]; }
  std::uint32_t LowCount(std::uint32_t symbol) const { return groupStart_[symbol >> 4] + withinGroup_[symbol >> 4][symbol & 15]; }

  // The symbol whose cumulative range holds target (target < Total()), after
  // which the model adapts to it: its frequency and the counts after it grow
  // by the increment, and a total above the limit halves every frequency.
  //
  // offset and unit are what the target came from (target = offset / unit,
  // unit = range / total of the range decoder): the SSE2 form finds the
  // target's group from them, while the division is still under way.
  [[gnu::always_inline]] Symbol Decode(std::uint32_t target, std::uint32_t offset, std::uint32_t unit) {
#if defined(__SSE2__)
    return DecodeSse2(target, offset, unit);
#else
    (void)offset;
    (void)unit;
    return DecodePortable(target);
#endif
  }

  // The same result without SIMD (the form for other processors; the tests
  // hold the two against each other).
  Symbol DecodePortable(std::uint32_t target);

 private:
  void Halve();
  void HalvePortable();

#if defined(__SSE2__)
  // Lanes are signed 16-bit; every count is below 2^15.
  [[gnu::always_inline]] Symbol DecodeSse2(std::uint32_t target, std::uint32_t offset, std::uint32_t unit) {
    const __m128i increment = _mm_set1_epi16(static_cast<short>(kIncrement));
    __m128i* const starts = reinterpret_cast<__m128i*>(groupStart_);
    __m128i startsLow = _mm_load_si128(starts);
    __m128i startsHigh = _mm_load_si128(starts + 1);
    // The target's group from offset and unit rather than from the target:
    // group g starts above the target exactly when start(g) * unit > offset,
    // and these products do not wait for the division that makes the target.
    // A product is below 2^32 (start(g) < total, total * unit <= range), so
    // it is taken as two 16-bit halves: with unit = 2^16 hi + lo, its high
    // half start * lo / 2^16 + start * hi is exact modulo 2^16. The halves
    // are compared unsigned through the sign flip.
    const __m128i sign = _mm_set1_epi16(static_cast<short>(0x8000));
    const __m128i unitLow = _mm_set1_epi16(static_cast<short>(unit & 0xFFFF));
    const __m128i unitHigh = _mm_set1_epi16(static_cast<short>(unit >> 16));
    const __m128i offsetHigh = _mm_set1_epi16(static_cast<short>((offset >> 16) ^ 0x8000));
    const __m128i offsetLow = _mm_set1_epi16(static_cast<short>((offset & 0xFFFF) ^ 0x8000));
    auto startsAbove = [&](__m128i start) {
      const __m128i productLow = _mm_xor_si128(_mm_mullo_epi16(start, unitLow), sign);
      const __m128i productHigh =
          _mm_xor_si128(_mm_add_epi16(_mm_mulhi_epu16(start, unitLow), _mm_mullo_epi16(start, unitHigh)), sign);
      return _mm_or_si128(_mm_cmpgt_epi16(productHigh, offsetHigh),
                          _mm_and_si128(_mm_cmpeq_epi16(productHigh, offsetHigh), _mm_cmpgt_epi16(productLow, offsetLow)));
    };
    const __m128i aboveLow = startsAbove(startsLow);
    const __m128i aboveHigh = startsAbove(startsHigh);
    const std::uint32_t groupsAbove = static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_packs_epi16(aboveLow, aboveHigh)));
    const std::uint32_t group = static_cast<std::uint32_t>(__builtin_ctz(groupsAbove | 0x10000u)) - 1;
    _mm_store_si128(starts, _mm_add_epi16(startsLow, _mm_and_si128(aboveLow, increment)));
    _mm_store_si128(starts + 1, _mm_add_epi16(startsHigh, _mm_and_si128(aboveHigh, increment)));

    // The target's own group start is not among the lanes that grew.
    const std::uint32_t groupLow = groupStart_[group];
    const __m128i wanted = _mm_set1_epi16(static_cast<short>(target - groupLow));
    __m128i* const within = reinterpret_cast<__m128i*>(withinGroup_[group]);
    __m128i withinLow = _mm_load_si128(within);
    __m128i withinHigh = _mm_load_si128(within + 1);
    const __m128i laterLow = _mm_cmpgt_epi16(withinLow, wanted);
    const __m128i laterHigh = _mm_cmpgt_epi16(withinHigh, wanted);
    const std::uint32_t symbolsAbove = static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_packs_epi16(laterLow, laterHigh)));
    const std::uint32_t index = static_cast<std::uint32_t>(__builtin_ctz(symbolsAbove | 0x10000u)) - 1;
    _mm_store_si128(within, _mm_add_epi16(withinLow, _mm_and_si128(laterLow, increment)));
    _mm_store_si128(within + 1, _mm_add_epi16(withinHigh, _mm_and_si128(laterHigh, increment)));

    const std::uint32_t value = group * 16 + index;
    const Symbol symbol{value, groupLow + withinGroup_[group][index], frequency_[value]};
    frequency_[value] = static_cast<std::uint16_t>(symbol.frequency + kIncrement);
    total_ += kIncrement;
    if (total_ > kLimit) Halve();
    return symbol;
  }
#endif

  alignas(16) std::uint16_t groupStart_[16];
  alignas(16) std::uint16_t withinGroup_[16][16];
  alignas(16) std::uint16_t frequency_[kSymbolCount];
  std::uint32_t total_;
};

}  // namespace lbx
