// Reset, halving and the portable decode of the raw-block byte model.
#include "codecs/lz/RawByteModel.h"

namespace lbx {

// Keeps an adaptive frequency for each of 256 byte values, with the counts below each value split
// into two levels: the start of its group of 16 and its offset within that group. A value's low
// count is the sum of the two, so an update touches only later groups and later places in its own
// group. Reset must come before the first decode, and halving rebuilds both levels and the total
// from the reduced frequencies.
void RawByteModel::Reset() {
  for (std::uint32_t g = 0; g < 16; ++g) {
    groupStart_[g] = static_cast<std::uint16_t>(g * 16 * kIncrement);
    for (std::uint32_t j = 0; j < 16; ++j) withinGroup_[g][j] = static_cast<std::uint16_t>(j * kIncrement);
  }
  for (std::uint16_t& f : frequency_) f = kIncrement;
  total_ = kSymbolCount * kIncrement;
}

void RawByteModel::Halve() {
  // f - f / 2 keeps every frequency at 1 or more; the counts are rebuilt from
  // the new frequencies.
  std::uint32_t total = 0;
#if defined(__SSE2__)
  // Each group's counts are a prefix sum over its 16 lanes in three shifted
  // adds per half, moved up one lane to count only the symbols before.
  for (std::uint32_t g = 0; g < 16; ++g) {
    __m128i* const f = reinterpret_cast<__m128i*>(frequency_ + g * 16);
    // The aligned loads and stores need frequency_ and each row of withinGroup_ on a 16-byte
    // boundary.
    const __m128i low = _mm_load_si128(f);
    const __m128i high = _mm_load_si128(f + 1);
    const __m128i halfLow = _mm_sub_epi16(low, _mm_srli_epi16(low, 1));
    const __m128i halfHigh = _mm_sub_epi16(high, _mm_srli_epi16(high, 1));
    _mm_store_si128(f, halfLow);
    _mm_store_si128(f + 1, halfHigh);
    auto prefix = [](__m128i v) {
      v = _mm_add_epi16(v, _mm_slli_si128(v, 2));
      v = _mm_add_epi16(v, _mm_slli_si128(v, 4));
      return _mm_add_epi16(v, _mm_slli_si128(v, 8));
    };
    const __m128i sumLow = prefix(halfLow);
    // Lane 7 of sumLow, the sum of the lower eight frequencies, is spread over all eight lanes so
    // that the upper half counts on from it.
    const __m128i carried = _mm_shufflelo_epi16(_mm_srli_si128(sumLow, 14), 0);
    const __m128i sumHigh = _mm_add_epi16(prefix(halfHigh), _mm_unpacklo_epi64(carried, carried));
    __m128i* const within = reinterpret_cast<__m128i*>(withinGroup_[g]);
    _mm_store_si128(within, _mm_slli_si128(sumLow, 2));
    // The shift empties lane 0, which takes lane 7 of sumLow: symbol 8 has symbols 0 to 7 before
    // it.
    _mm_store_si128(within + 1, _mm_or_si128(_mm_slli_si128(sumHigh, 2), _mm_srli_si128(sumLow, 14)));
    groupStart_[g] = static_cast<std::uint16_t>(total);
    total += static_cast<std::uint32_t>(_mm_extract_epi16(sumHigh, 7));
  }
  total_ = total;
#else
  (void)total;
  HalvePortable();
#endif
}

void RawByteModel::HalvePortable() {
  std::uint32_t total = 0;
  for (std::uint32_t g = 0; g < 16; ++g) {
    groupStart_[g] = static_cast<std::uint16_t>(total);
    std::uint32_t within = 0;
    for (std::uint32_t j = 0; j < 16; ++j) {
      std::uint16_t& f = frequency_[g * 16 + j];
      // Rounds up: 9 becomes 5 and 1 stays 1.
      f = static_cast<std::uint16_t>(f - f / 2);
      withinGroup_[g][j] = static_cast<std::uint16_t>(within);
      within += f;
    }
    total += within;
  }
  total_ = total;
}

RawByteModel::Symbol RawByteModel::DecodePortable(std::uint32_t target) {
  // Needs target below total_. Right after Reset, a target of 17 * kIncrement gives group 1, index
  // 1 and value 17.
  std::uint32_t group = 0;
  while (group < 15 && groupStart_[group + 1] <= target) ++group;
  const std::uint32_t groupLow = groupStart_[group];
  const std::uint32_t wanted = target - groupLow;
  std::uint32_t index = 0;
  while (index < 15 && withinGroup_[group][index + 1] <= wanted) ++index;
  for (std::uint32_t g = group + 1; g < 16; ++g) groupStart_[g] = static_cast<std::uint16_t>(groupStart_[g] + kIncrement);
  for (std::uint32_t j = index + 1; j < 16; ++j) {
    withinGroup_[group][j] = static_cast<std::uint16_t>(withinGroup_[group][j] + kIncrement);
  }
  const std::uint32_t value = group * 16 + index;
  // Taken before the frequency grows or a halving runs, since the range decoder must remove the
  // very interval that target fell in.
  const Symbol symbol{value, groupLow + withinGroup_[group][index], frequency_[value]};
  frequency_[value] = static_cast<std::uint16_t>(symbol.frequency + kIncrement);
  total_ += kIncrement;
  if (total_ > kLimit) HalvePortable();
  return symbol;
}

}  // namespace lbx
