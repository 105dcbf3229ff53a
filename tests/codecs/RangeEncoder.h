// The encoding side of the range coder and of the adaptive models, for
// building test streams. The models keep plain frequency arrays (no tree), so
// they also check the decoder's Fenwick-tree arithmetic from the outside.
#pragma once

#include <cstdint>
#include <vector>

#include "BitWriter.h"

namespace lbx::test {

class RangeEncoder {
 public:
  static constexpr std::uint32_t kTop = 1u << 24;
  static constexpr std::uint32_t kBottom = 1u << 16;

  void Encode(std::uint32_t start, std::uint32_t size, std::uint32_t total) {
    range_ /= total;
    low_ += start * range_;
    range_ *= size;
    Normalize();
  }
  void EncodeDirectBits(std::uint32_t value, std::uint32_t n) {
    for (std::uint32_t i = n; i-- > 0;) {
      range_ >>= 1;
      if (((value >> i) & 1) != 0) low_ += range_;
      Normalize();
    }
  }
  // The four bytes that end a coded run; the decoder reads exactly as many
  // bytes as were output.
  void Finish() {
    for (int i = 0; i < 4; ++i) {
      bytes.push_back(static_cast<std::uint8_t>(low_ >> 24));
      low_ <<= 8;
    }
  }
  void WriteTo(BitWriter& bits) const {
    for (std::uint8_t b : bytes) bits.PutByte(b);
  }

  std::vector<std::uint8_t> bytes;

 private:
  void Normalize() {
    for (;;) {
      if ((low_ ^ (low_ + range_)) >= kTop) {
        if (range_ >= kBottom) return;
        range_ = (0u - low_) & (kBottom - 1);
      }
      bytes.push_back(static_cast<std::uint8_t>(low_ >> 24));
      low_ <<= 8;
      range_ <<= 8;
    }
  }

  std::uint32_t low_ = 0;
  std::uint32_t range_ = 0xFFFFFFFFu;
};

class FrequencyModelWriter {
 public:
  FrequencyModelWriter(std::uint32_t symbols, std::uint32_t increment, std::uint32_t limit)
      : frequencies_(symbols, increment), increment_(increment), limit_(limit), total_(symbols * increment) {}

  void Encode(RangeEncoder& encoder, std::uint32_t symbol) {
    std::uint32_t start = 0;
    for (std::uint32_t i = 0; i < symbol; ++i) start += frequencies_[i];
    encoder.Encode(start, frequencies_[symbol], total_);
    frequencies_[symbol] += increment_;
    total_ += increment_;
    if (total_ > limit_) {
      total_ = 0;
      for (std::uint32_t& f : frequencies_) {
        f -= f / 2;
        total_ += f;
      }
    }
  }

 private:
  std::vector<std::uint32_t> frequencies_;
  std::uint32_t increment_;
  std::uint32_t limit_;
  std::uint32_t total_;
};

class BinaryModelWriter {
 public:
  BinaryModelWriter(std::uint32_t increment, std::uint32_t limit)
      : count0_(increment), count1_(increment), increment_(increment), limit_(limit) {}

  void Encode(RangeEncoder& encoder, std::uint32_t bit) {
    const std::uint32_t total = count0_ + count1_;
    if (bit == 0) {
      encoder.Encode(0, count0_, total);
      count0_ += increment_;
    } else {
      encoder.Encode(count0_, count1_, total);
      count1_ += increment_;
    }
    if (count0_ + count1_ > limit_) {
      count0_ -= count0_ / 2;
      count1_ -= count1_ / 2;
    }
  }

 private:
  std::uint32_t count0_;
  std::uint32_t count1_;
  std::uint32_t increment_;
  std::uint32_t limit_;
};

}  // namespace lbx::test
