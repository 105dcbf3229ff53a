// The range decoder shared by the raw blocks of the LZ method and by methods 5,
// 6 and 7: a carry-less coder in the manner of Subbotin's, with a top value of
// 2^24 and a bottom value of 2^16 (not the 2^15 of the best-known variant; a
// decoder with that value does not read these streams).
//
// It takes its bytes from the BitReader, eight bits at a time at whatever bit
// position the stream is, so range-coded bytes interleave with plain fields. No
// end marker is read: a user stops after the symbols it needs, and the next
// field of the stream begins right after the last byte Normalize took in.
//
// All arithmetic is unsigned 32-bit with wrap-around. Damaged input can drive
// `range_` to 0; the two places where that would divide by zero or spin for
// ever end in DamagedIf instead.
#pragma once

#include <cstdint>

#include "codecs/BitReader.h"
#include "codecs/DamagedData.h"
#include "codecs/ReciprocalDivision.h"
#include "startup/ResultCode.h"

namespace lbx {

// Reciprocals of the totals 2 to kSmallTotals - 1, for the division of the
// range by an adaptive model's total (the others divide). Filled when the
// first range decoder is attached, so that the stub's file does not carry it.
inline constexpr std::uint32_t kSmallTotals = 2048;
extern std::uint64_t gSmallReciprocals[kSmallTotals];
void PrepareSmallReciprocals();

class RangeDecoder {
 public:
  static constexpr std::uint32_t kTop = 1u << 24;
  static constexpr std::uint32_t kBottom = 1u << 16;

  void Attach(BitReader* bits, ResultCode* result) {
    bits_ = bits;
    result_ = result;
    PrepareSmallReciprocals();
  }

  // Starts a new coded run: four bytes, the first one most significant.
  void Init() {
    low_ = 0;
    code_ = 0;
    range_ = 0xFFFFFFFFu;
    for (int i = 0; i < 4; ++i) code_ = (code_ << 8) | bits_->ReadByte();
  }

  void Normalize() {
    for (;;) {
      if ((low_ ^ (low_ + range_)) >= kTop) {
        if (range_ >= kBottom) return;
        range_ = (0u - low_) & (kBottom - 1);
      }
      code_ = (code_ << 8) | bits_->ReadByte();
      low_ <<= 8;
      range_ <<= 8;
      // A sound state never gets here with an empty range; a damaged one would
      // read bytes for ever.
      if (DamagedIf(result_, range_ == 0)) return;
    }
  }

  // Divides the range by total and returns where the code lies in units of the
  // new range: the symbol's cumulative count. An empty range gives total (a
  // value no model accepts).
  std::uint32_t ScaleTarget(std::uint32_t total) {
    range_ /= total;
    return range_ != 0 ? (code_ - low_) / range_ : total;
  }

  // ScaleTarget for the adaptive models, whose totals stay small: the first
  // division by a tabled reciprocal (a multiplication).
  std::uint32_t ScaleTargetSmall(std::uint32_t total) {
    ScaleRangeSmall(total);
    return range_ != 0 ? (code_ - low_) / range_ : total;
  }
  void ScaleRangeSmall(std::uint32_t total) {
    range_ = total - 2 < kSmallTotals - 2 ? DivideByReciprocal(range_, gSmallReciprocals[total]) : range_ / total;
  }

  // The first half of ScaleTarget for callers that only compare the target
  // with a few counts: Offset() < count * Range() says target < count without
  // the second division (count * Range() stays within the range before).
  void ScaleRange(std::uint32_t total) { range_ /= total; }
  std::uint32_t Offset() const { return code_ - low_; }

  // The same for callers whose totals come straight from their own data (the
  // PPM model): a total of 0 is damaged data, not a division by zero.
  std::uint32_t GetThreshold(std::uint32_t total) {
    if (DamagedIf(result_, total == 0)) return 0;
    std::uint32_t target = ScaleTarget(total);
    (void)DamagedIf(result_, range_ == 0);
    return target;
  }
  // GetThreshold for a total of 2^shift.
  std::uint32_t GetThresholdShift(std::uint32_t shift) {
    range_ >>= shift;
    if (DamagedIf(result_, range_ == 0)) return 1u << shift;
    return (code_ - low_) / range_;
  }

  // Narrows to [lowCount, highCount) of the range divided by the last threshold.
  void Decode(std::uint32_t lowCount, std::uint32_t highCount) {
    low_ += lowCount * range_;
    range_ *= highCount - lowCount;
  }

  void DecodeAndNormalize(std::uint32_t start, std::uint32_t size) {
    low_ += start * range_;
    range_ *= size;
    Normalize();
  }

  // n equiprobable bits, the first one most significant; n = 0 reads nothing.
  std::uint32_t DecodeDirectBits(std::uint32_t n);

  std::uint32_t Low() const { return low_; }
  std::uint32_t Code() const { return code_; }
  std::uint32_t Range() const { return range_; }
  BitReader* Bits() const { return bits_; }
  ResultCode* Result() const { return result_; }
  // Takes back a state that a LocalRangeDecoder worked on.
  void SetState(std::uint32_t low, std::uint32_t code, std::uint32_t range) {
    low_ = low;
    code_ = code;
    range_ = range;
  }

 private:
  BitReader* bits_ = nullptr;
  ResultCode* result_ = nullptr;
  std::uint32_t low_ = 0;
  std::uint32_t code_ = 0;
  std::uint32_t range_ = 0;
};

}  // namespace lbx
