// The range decoder of method 6: the same arithmetic as codecs/RangeDecoder
// (carry-less, top 2^24, bottom 2^16, bytes from the BitReader), written for
// the PPM symbol loop.
//
// Why a copy of its own: the PPM model writes its heap through byte
// pointers, which may alias any object, so a coder that lives in an object
// the loop reaches by reference is reloaded from memory after every update of
// a frequency. The symbol loop works on a local copy of this small value type
// instead (low, code, range and the bit position stay in registers) and hands
// it back after the chunk. Bytes come straight from the bit reader's buffer,
// which holds the stream in byte order; only at the reader's refill point
// does the position go back to the reader, which refills (and notices reading
// past the end of the data) exactly where its own Skip would.
#pragma once

#include <cstdint>

#include "codecs/BitReader.h"
#include "codecs/DamagedData.h"
#include "startup/ResultCode.h"

namespace lbx {

class PpmRangeDecoder {
 public:
  static constexpr std::uint32_t kTop = 1u << 24;
  static constexpr std::uint32_t kBottom = 1u << 16;

  void Attach(BitReader* bits, ResultCode* result) {
    bits_ = bits;
    result_ = result;
  }

  // Starts at the reader's position: four bytes, the first one most significant.
  void Init();

  void Normalize() {
    for (;;) {
      if ((low_ ^ (low_ + range_)) >= kTop) {
        if (range_ >= kBottom) return;
        range_ = (0u - low_) & (kBottom - 1);
      }
      code_ = (code_ << 8) | NextByte();
      low_ <<= 8;
      range_ <<= 8;
      // A sound state never gets here with an empty range; a damaged one would
      // read bytes for ever.
      if (DamagedIf(result_, range_ == 0)) return;
    }
  }

  // Where the code lies in units of total, in two halves, so that a caller
  // who only compares it with a count needs no second division: ScaleRange
  // divides the range by total (a total of 0 or an empty range is damaged
  // data), then Below(count) says whether the position is below count (count
  // at most total), and Target(total) gives the position itself.
  void ScaleRange(std::uint32_t total) {
    if (DamagedIf(result_, total == 0)) return;
    range_ /= total;
    (void)DamagedIf(result_, range_ == 0);
  }
  bool Below(std::uint32_t count) const { return code_ - low_ < count * range_; }
  std::uint32_t Target(std::uint32_t total) const { return range_ != 0 ? (code_ - low_) / range_ : total; }
  // For a total of 2^shift and a first sub-range of count units (count *
  // 2^(32 - shift) must stay below 2^32): whether the code lies in it. That
  // GetThreshold would return a value below count, without its division.
  bool BelowShift(std::uint32_t shift, std::uint32_t count) {
    range_ >>= shift;
    (void)DamagedIf(result_, range_ == 0);
    return code_ - low_ < count * range_;
  }
  void Decode(std::uint32_t lowCount, std::uint32_t highCount) {
    low_ += lowCount * range_;
    range_ *= highCount - lowCount;
  }

  // n equiprobable bits, the first one most significant; n = 0 reads nothing.
  std::uint32_t DecodeDirectBits(std::uint32_t n);

 private:
  std::uint32_t NextByte() {
    const std::uint32_t byte =
        static_cast<std::uint32_t>((BitReader::Load64(bytes_ + (position_ >> 3)) << (position_ & 7)) >> 56);
    position_ += 8;
    if (position_ >= BitReader::kRefillIndex * 32) [[unlikely]] position_ = Refill(bits_, position_);
    return byte;
  }
  // Static, so that no copy of the coder has its address taken (which would
  // keep it out of registers).
  [[gnu::noinline]] static std::uint32_t Refill(BitReader* bits, std::uint32_t position) {
    bits->SetBitPosition(position);
    return bits->BitPosition();
  }

  BitReader* bits_ = nullptr;
  ResultCode* result_ = nullptr;
  const std::uint8_t* bytes_ = nullptr;
  std::uint32_t position_ = 0;  // in bits from the start of the reader's buffer
  std::uint32_t low_ = 0;
  std::uint32_t code_ = 0;
  std::uint32_t range_ = 0;
};

}  // namespace lbx
