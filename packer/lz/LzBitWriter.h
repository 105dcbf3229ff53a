// The bit writer of the LZ encoder, the mirror of codecs/BitReader.h: fields go
// most significant bit first into 32-bit words that fill from bit 31 down, and
// every word is stored little-endian. A byte written as an 8-bit field at a
// word boundary therefore lands in the fourth byte of its group.
//
// Bits collect in a 64-bit accumulator; a whole word leaves as soon as 32 bits
// are there, so a field of up to 32 bits costs one shift, one OR and at most
// one store. The stream always ends on a whole word: the reader takes the last
// bits from the top of their word, so no byte of it can be left out.
#pragma once

#include <cstdint>
#include <vector>

namespace lbx {

class LzBitWriter {
 public:
  // An n-bit field, n = 0 to 32; value must fit in n bits.
  void Put(std::uint32_t value, std::uint32_t n) {
    accumulator_ = (accumulator_ << n) | value;
    pending_ += n;
    if (pending_ >= 32) {
      pending_ -= 32;
      StoreWord(static_cast<std::uint32_t>(accumulator_ >> pending_));
    }
  }
  void PutBit(std::uint32_t bit) { Put(bit, 1); }
  void PutByte(std::uint32_t value) { Put(value & 0xFF, 8); }

  // Bits written so far.
  std::uint64_t BitCount() const { return (taken_ + bytes_.size()) * 8ull + pending_; }

  // Moves the whole words written so far to the end of into (the bits of an
  // unfinished word stay), so that a long stream need not stay in memory.
  void TakeWords(std::vector<std::uint8_t>* into) {
    into->insert(into->end(), bytes_.begin(), bytes_.end());
    taken_ += bytes_.size();
    bytes_.clear();
  }

  // Pads the last word with zero bits and hands the bytes over (those that
  // TakeWords has not taken yet); the writer is empty afterwards.
  std::vector<std::uint8_t> Finish() {
    if (pending_ != 0) {
      StoreWord(static_cast<std::uint32_t>(accumulator_ << (32 - pending_)));
      pending_ = 0;
    }
    accumulator_ = 0;
    taken_ = 0;
    std::vector<std::uint8_t> out;
    out.swap(bytes_);
    return out;
  }

 private:
  void StoreWord(std::uint32_t word) {
    const std::uint8_t le[4] = {static_cast<std::uint8_t>(word), static_cast<std::uint8_t>(word >> 8),
                                static_cast<std::uint8_t>(word >> 16), static_cast<std::uint8_t>(word >> 24)};
    bytes_.insert(bytes_.end(), le, le + 4);
  }

  std::vector<std::uint8_t> bytes_;
  std::uint64_t taken_ = 0;  // bytes moved out by TakeWords
  std::uint64_t accumulator_ = 0;
  std::uint32_t pending_ = 0;  // bits in the accumulator not yet stored, 0 to 31
};

}  // namespace lbx
