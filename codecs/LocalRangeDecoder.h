// The range decoder's state in locals, for a decoder's inner loop.
//
// Why: RangeDecoder keeps low, code and range in its object and takes its bytes
// through the BitReader's fields, and every byte a decoder stores into its
// window may alias them, so each symbol would load and store them again, on the
// critical path from one symbol to the next. A loop that copies them into one
// of these (a local whose address never escapes) keeps them in registers with
// the bit position, and hands them back with Store when it ends.
//
// The arithmetic is that of RangeDecoder, step for step; only Normalize is
// written differently, with the same result:
//   - while the top bytes of low and low + range are equal, the loop shifts
//     both (and the code) by a byte. Shifting shifts x = low ^ (low + range)
//     too (mod 2^32), so the number of such bytes is the number of leading zero
//     bytes of x, 0 to 3: one shift of 0 to 24 bits, without a branch;
//   - the rare cases that remain (a range below the bottom value once the top
//     bytes differ, and the reader's refill point) go out of line, through a
//     copy of the registers, so that the loop's own copy keeps no address.
// Bytes come from the reader's buffer at the bit position. A shift may run up
// to 24 bits past the reader's refill point (into the words the reader keeps,
// so inside its buffer); the next test sends the reader to refill
// (SetBitPosition) exactly where its Skip would have.
#pragma once

#include <bit>
#include <cstdint>

#include "codecs/BitReader.h"
#include "codecs/DamagedData.h"
#include "codecs/RangeDecoder.h"
#include "codecs/ReciprocalDivision.h"
#include "startup/ResultCode.h"

namespace lbx {

class LocalRangeDecoder {
 public:
  static constexpr std::uint32_t kTop = RangeDecoder::kTop;
  static constexpr std::uint32_t kBottom = RangeDecoder::kBottom;
  static constexpr std::uint32_t kRefillBit = BitReader::kRefillIndex * 32;

  // What changes from symbol to symbol; the copy that out-of-line code works on.
  struct Registers {
    std::uint32_t low;
    std::uint32_t code;
    std::uint32_t range;
    std::uint32_t position;  // in the reader's buffer, in bits
  };

  explicit LocalRangeDecoder(RangeDecoder& from)
      : low_(from.Low()),
        code_(from.Code()),
        range_(from.Range()),
        position_(from.Bits()->BitPosition()),
        bytes_(from.Bits()->StreamBytes()),
        from_(&from) {}
  LocalRangeDecoder(const Registers& registers, RangeDecoder& from)
      : low_(registers.low),
        code_(registers.code),
        range_(registers.range),
        position_(registers.position),
        bytes_(from.Bits()->StreamBytes()),
        from_(&from) {}

  Registers Save() const { return {low_, code_, range_, position_}; }
  void Load(const Registers& registers) {
    low_ = registers.low;
    code_ = registers.code;
    range_ = registers.range;
    position_ = registers.position;
  }
  RangeDecoder& From() const { return *from_; }

  // Hands the state back to the decoder and the position to its bit reader.
  void Store() const {
    from_->SetState(low_, code_, range_);
    from_->Bits()->SetBitPosition(position_);
  }

  // range = range / total; returns the new range. Only for totals of 2 to
  // kSmallTotals - 1 (those of the models this serves); any other total
  // leaves a range of 0, which its model takes for damaged data.
  [[gnu::always_inline]] std::uint32_t ScaleRangeSmall(std::uint32_t total) {
    range_ = DivideByReciprocal(range_, gSmallReciprocals[total < kSmallTotals ? total : 0]);
    return range_;
  }
  std::uint32_t Offset() const { return code_ - low_; }
  std::uint32_t Range() const { return range_; }

  // DecodeAndNormalize (start, size) of the range divided last.
  [[gnu::always_inline]] void DecodeAndNormalize(std::uint32_t start, std::uint32_t size) {
    Narrow(start * range_, size * range_);
  }
  // The same with both products at hand: low += lowAdd, range = newRange.
  [[gnu::always_inline]] void Narrow(std::uint32_t lowAdd, std::uint32_t newRange) {
    low_ += lowAdd;
    range_ = newRange;
    Normalize();
  }

  [[gnu::always_inline]] void Normalize() {
    const std::uint32_t x = low_ ^ (low_ + range_);
    // Leading zero bytes of x, in bits: a bit scan, which the compiler cannot
    // turn into branches as it does comparisons (x = 0, only in damaged data,
    // gives 24 and then ends in NormalizeRare).
    const std::uint32_t shift = static_cast<std::uint32_t>(std::countl_zero(x | 1)) & 24;
    Shift(shift, low_, code_, range_, position_, bytes_);
    if ((range_ < kBottom) | (position_ >= kRefillBit)) [[unlikely]] {
      Registers registers = Save();
      NormalizeRare(registers, *from_);
      Load(registers);
    }
  }

  // RangeDecoder::DecodeDirectBits, with the same results and checks. While
  // the halved range stays at 2^24 or more, the top bytes of low and
  // low + range stay apart (it is below 2^31, so even a wrap leaves them
  // apart) and Normalize would do nothing: those bits go in a tight loop on
  // the offset, without its tests.
  [[gnu::always_inline]] std::uint32_t DecodeDirectBits(std::uint32_t n) {
    std::uint32_t value = 0;
    while (n != 0) {
      if (range_ >= 2 * kTop) {
        // floor(log2 range) - 24 bits keep the halved range at 2^24 or more.
        std::uint32_t k = 31 - static_cast<std::uint32_t>(std::countl_zero(range_)) - 24;
        if (k > n) k = n;
        n -= k;
        std::uint32_t offset = code_ - low_;
        std::uint32_t range = range_;
        std::uint32_t damaged = 0;
        do {
          range >>= 1;
          const std::uint32_t bit = offset >= range ? 1 : 0;
          offset -= range & (0u - bit);
          // offset >= 2 * range before the bit: damaged data.
          damaged |= offset >= range ? 1 : 0;
          value = (value << 1) | bit;
        } while (--k != 0);
        range_ = range;
        low_ = code_ - offset;
        (void)DamagedIf(from_->Result(), damaged != 0);
        continue;
      }
      range_ >>= 1;
      if (DamagedIf(from_->Result(), range_ == 0)) return value;
      const std::uint32_t offset = code_ - low_;
      const std::uint32_t bit = offset >= range_ ? 1 : 0;
      (void)DamagedIf(from_->Result(), offset >= 2 * range_);
      low_ += range_ & (0u - bit);
      value = (value << 1) | bit;
      Normalize();
      --n;
    }
    return value;
  }

 private:
  // Shifts low, range and code left by bits (0 to 24, a whole number of
  // bytes), taking the next bits of the stream into the code.
  [[gnu::always_inline]] static void Shift(std::uint32_t bits, std::uint32_t& low, std::uint32_t& code,
                                           std::uint32_t& range, std::uint32_t& position, const std::uint8_t* bytes) {
    const std::uint64_t next = BitReader::Load64(bytes + (position >> 3)) << (position & 7);
    code = static_cast<std::uint32_t>((((static_cast<std::uint64_t>(code) << 32) | (next >> 32)) << bits) >> 32);
    low <<= bits;
    range <<= bits;
    position += bits;
  }

  // The refill, then what is left of RangeDecoder::Normalize's loop.
  [[gnu::noinline]] static void NormalizeRare(Registers& r, RangeDecoder& from) {
    BitReader& reader = *from.Bits();
    const std::uint8_t* const bytes = reader.StreamBytes();
    for (;;) {
      if (r.position >= kRefillBit) {
        reader.SetBitPosition(r.position);
        r.position = reader.BitPosition();
      }
      if ((r.low ^ (r.low + r.range)) >= kTop) {
        if (r.range >= kBottom) return;
        r.range = (0u - r.low) & (kBottom - 1);
      }
      Shift(8, r.low, r.code, r.range, r.position, bytes);
      if (DamagedIf(from.Result(), r.range == 0)) {
        if (r.position >= kRefillBit) {
          reader.SetBitPosition(r.position);
          r.position = reader.BitPosition();
        }
        return;
      }
    }
  }

  std::uint32_t low_;
  std::uint32_t code_;
  std::uint32_t range_;
  std::uint32_t position_;
  const std::uint8_t* bytes_;
  RangeDecoder* from_;
};

}  // namespace lbx
