// Writes bit streams in the packed format's order, for building test streams:
// fields most significant bit first, filling 32-bit words from bit 31 down,
// each word stored little-endian.
#pragma once

#include <cstdint>
#include <vector>

namespace lbx::test {

class BitWriter {
 public:
  void PutBit(std::uint32_t bit) {
    if (bitCount_ % 32 == 0) words_.push_back(0);
    if (bit != 0) words_.back() |= 1u << (31 - bitCount_ % 32);
    ++bitCount_;
  }
  // An n-bit field, n = 0 to 32.
  void Put(std::uint32_t value, std::uint32_t n) {
    for (std::uint32_t i = n; i-- > 0;) PutBit((value >> i) & 1);
  }
  void PutByte(std::uint32_t value) { Put(value & 0xFF, 8); }
  void PutLe(std::uint32_t value, std::uint32_t byteCount) {
    for (std::uint32_t i = 0; i < byteCount; ++i) PutByte(value >> (8 * i));
  }
  void Append(const BitWriter& other) {
    for (std::size_t i = 0; i < other.bitCount_; ++i) PutBit((other.words_[i / 32] >> (31 - i % 32)) & 1);
  }

  std::size_t BitCount() const { return bitCount_; }

  // Whole words, plus padBytes zero bytes of look-ahead room.
  std::vector<std::uint8_t> Bytes(std::size_t padBytes = 16) const {
    std::vector<std::uint8_t> bytes;
    for (std::uint32_t word : words_) {
      for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<std::uint8_t>(word >> (8 * i)));
    }
    bytes.resize(bytes.size() + padBytes, 0);
    return bytes;
  }

 private:
  std::vector<std::uint32_t> words_;
  std::size_t bitCount_ = 0;
};

}  // namespace lbx::test
