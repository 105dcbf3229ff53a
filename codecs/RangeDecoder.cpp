// Direct bits of the range decoder (method 7 distances and lengths).
#include "codecs/RangeDecoder.h"

namespace lbx {

std::uint32_t RangeDecoder::DecodeDirectBits(std::uint32_t n) {
  std::uint32_t value = 0;
  for (std::uint32_t i = 0; i < n; ++i) {
    range_ >>= 1;
    if (DamagedIf(result_, range_ == 0)) return value;
    std::uint32_t bit = (code_ - low_) / range_;
    // A sound stream keeps the code inside the two halves; anything above is
    // damaged data, and the value stays an n-bit number for the caller.
    if (DamagedIf(result_, bit > 1)) bit = 1;
    low_ += bit * range_;
    value = (value << 1) | bit;
    Normalize();
  }
  return value;
}

}  // namespace lbx
