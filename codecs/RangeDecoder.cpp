// Direct bits of the range decoder (method 7 distances and lengths).
#include "codecs/RangeDecoder.h"

namespace lbx {

std::uint64_t gSmallReciprocals[kSmallTotals];

void PrepareSmallReciprocals() {
  if (gSmallReciprocals[kSmallTotals - 1] != 0) return;
  for (std::uint32_t d = 2; d < kSmallTotals; ++d) gSmallReciprocals[d] = ReciprocalOf(d);
}

std::uint32_t RangeDecoder::DecodeDirectBits(std::uint32_t n) {
  std::uint32_t value = 0;
  for (std::uint32_t i = 0; i < n; ++i) {
    range_ >>= 1;
    if (DamagedIf(result_, range_ == 0)) return value;
    // (code - low) / range by comparison. A sound stream keeps the code
    // inside the two halves; anything above is damaged data, and the value
    // stays an n-bit number for the caller (range < 2^31 here, so 2 * range
    // does not wrap).
    const std::uint32_t offset = code_ - low_;
    std::uint32_t bit = offset >= range_ ? 1 : 0;
    (void)DamagedIf(result_, offset >= 2 * range_);
    low_ += bit * range_;
    value = (value << 1) | bit;
    Normalize();
  }
  return value;
}

}  // namespace lbx
