// Decoding and adaptation of the two-count model.
#include "codecs/BinaryModel.h"

#include "codecs/DamagedData.h"

namespace lbx {

// Picks the symbol whose count interval holds the decoder's target, then grows that count so later
// decisions favour it.
std::uint32_t BinaryModel::DecodeSymbol() {
  std::uint32_t target = decoder_->ScaleTarget(total_);
  std::uint32_t bit = 0;
  if (target < count0_) {
    decoder_->DecodeAndNormalize(0, count0_);
    count0_ += increment_;
  } else if (!DamagedIf(result_, target - count0_ >= count1_)) {
    decoder_->DecodeAndNormalize(count0_, count1_);
    count1_ += increment_;
    bit = 1;
  }
  total_ += increment_;
  if (total_ > limit_) {
    // Halving rounds up: 5 becomes 3 and 1 stays 1, so a nonzero count never drops to zero.
    count0_ -= count0_ / 2;
    count1_ -= count1_ / 2;
    total_ = count0_ + count1_;
  }
  return bit;
}

}  // namespace lbx
