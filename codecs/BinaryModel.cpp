// Decoding and adaptation of the two-count model.
#include "codecs/BinaryModel.h"

#include "codecs/DamagedData.h"

namespace lbx {

std::uint32_t BinaryModel::DecodeSymbol() {
  // target < c, with target = offset / range, is offset < c * range: no
  // second division. An empty range (damaged data) fails both tests, as the
  // target "total" would.
  decoder_->ScaleRangeSmall(total_);
  const std::uint32_t range = decoder_->Range();
  const std::uint32_t offset = decoder_->Offset();
  if (offset < count0_ * range) {
    decoder_->DecodeAndNormalize(0, count0_);
    Update(0);
    return 0;
  }
  if (!DamagedIf(result_, offset >= (count0_ + count1_) * range)) {
    decoder_->DecodeAndNormalize(count0_, count1_);
    Update(1);
    return 1;
  }
  Grow();
  return 0;
}

}  // namespace lbx
