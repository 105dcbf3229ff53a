// An adaptive two-symbol model: counts for 0 and 1 that grow by `increment`
// and are halved once their total passes `limit`.
#pragma once

#include <cstdint>

#include "codecs/DamagedData.h"
#include "codecs/RangeDecoder.h"
#include "startup/ResultCode.h"

namespace lbx {

class BinaryModel {
 public:
  void Setup(RangeDecoder* decoder, ResultCode* result, std::uint32_t increment, std::uint32_t limit) {
    decoder_ = decoder;
    result_ = result;
    increment_ = increment;
    limit_ = limit;
    Reset();
  }

  void Reset() {
    count0_ = increment_;
    count1_ = increment_;
    total_ = 2 * increment_;
  }

  // 0 or 1; a target outside both counts (damaged data) gives 0 and decodes
  // nothing, but the total still grows as after any decision.
  std::uint32_t DecodeSymbol();

  // DecodeSymbol through a decoder held in a loop's locals
  // (LocalRangeDecoder), with the same result, written without a branch on
  // the bit itself.
  template <typename Decoder>
  [[gnu::always_inline]] std::uint32_t DecodeWith(Decoder& decoder) {
    const std::uint32_t range = decoder.ScaleRangeSmall(total_);
    const std::uint32_t offset = decoder.Offset();
    // Both products stay within the range before the division.
    const std::uint32_t bound = count0_ * range;
    const std::uint32_t range1 = count1_ * range;
    const std::uint32_t bit = offset >= bound ? 1 : 0;
    // Above both counts: offset - bound >= range1 (only where bit is 1).
    if (DamagedIf(result_, bit != 0 && offset - bound >= range1)) {
      Grow();
      return 0;
    }
    decoder.Narrow(bit != 0 ? bound : 0, bit != 0 ? range1 : bound);
    count0_ += bit != 0 ? 0 : increment_;
    count1_ += bit != 0 ? increment_ : 0;
    Grow();
    return bit;
  }

  // The encoding side of DecodeSymbol, with the same adaptation.
  template <typename Coder>
  void EncodeSymbol(Coder& coder, std::uint32_t bit) {
    if (bit == 0) {
      coder.Encode(0, count0_, total_);
    } else {
      coder.Encode(count0_, count1_, total_);
    }
    Update(bit);
  }

  // The adaptation after a bit was coded.
  void Update(std::uint32_t bit) {
    if (bit == 0) {
      count0_ += increment_;
    } else {
      count1_ += increment_;
    }
    Grow();
  }

  std::uint32_t Count0() const { return count0_; }
  std::uint32_t Count1() const { return count1_; }
  std::uint32_t Total() const { return total_; }

 private:
  // Every decision, also a damaged one, adds to the total; halving keeps it below the limit.
  void Grow() {
    total_ += increment_;
    if (total_ > limit_) {
      count0_ -= count0_ / 2;
      count1_ -= count1_ / 2;
      total_ = count0_ + count1_;
    }
  }

  RangeDecoder* decoder_ = nullptr;
  ResultCode* result_ = nullptr;
  std::uint32_t count0_ = 0;
  std::uint32_t count1_ = 0;
  std::uint32_t increment_ = 0;
  std::uint32_t total_ = 0;
  std::uint32_t limit_ = 0;
};

}  // namespace lbx
