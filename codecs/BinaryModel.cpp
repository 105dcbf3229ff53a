// Decoding and adaptation of the two-count model.
#include "codecs/BinaryModel.h"

#include "codecs/DamagedData.h"

namespace lbx {

std::uint32_t BinaryModel::DecodeSymbol() {
  std::uint32_t target = decoder_->ScaleTarget(total_);
  if (target < count0_) {
    decoder_->DecodeAndNormalize(0, count0_);
    Update(0);
    return 0;
  }
  if (!DamagedIf(result_, target - count0_ >= count1_)) {
    decoder_->DecodeAndNormalize(count0_, count1_);
    Update(1);
    return 1;
  }
  Grow();
  return 0;
}

}  // namespace lbx
