// The cold steps of the method-6 range decoder: its start and direct bits.
#include "codecs/ppm/PpmRangeDecoder.h"

namespace lbx {

void PpmRangeDecoder::Init() {
  bytes_ = bits_->StreamBytes();
  position_ = bits_->BitPosition();
  low_ = 0;
  code_ = 0;
  range_ = 0xFFFFFFFFu;
  for (int i = 0; i < 4; ++i) code_ = (code_ << 8) | NextByte();
}

std::uint32_t PpmRangeDecoder::DecodeDirectBits(std::uint32_t n) {
  std::uint32_t value = 0;
  for (std::uint32_t i = 0; i < n; ++i) {
    range_ >>= 1;
    if (DamagedIf(result_, range_ == 0)) return value;
    // (code - low) / range by comparison; a code above both halves is
    // damaged data (range < 2^31 here, so 2 * range does not wrap).
    const std::uint32_t offset = code_ - low_;
    const std::uint32_t bit = offset >= range_ ? 1 : 0;
    (void)DamagedIf(result_, offset >= 2 * range_);
    low_ += bit * range_;
    value = (value << 1) | bit;
    Normalize();
  }
  return value;
}

}  // namespace lbx
