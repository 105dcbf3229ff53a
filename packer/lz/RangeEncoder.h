// The encoding side of the range coder that codecs/RangeDecoder.h reads: the
// same carry-less arithmetic (top 2^24, bottom 2^16), so every byte is final
// the moment it leaves and can go straight into the bit stream.
//
// The decoder takes four bytes at Init and one per Normalize step; the encoder
// sends one per Normalize step and four at Finish, so both sides agree on
// where the coded run ends and the next field of the stream begins.
#pragma once

#include <cstdint>
#include <vector>

namespace lbx {

class RangeEncoder {
 public:
  static constexpr std::uint32_t kTop = 1u << 24;
  static constexpr std::uint32_t kBottom = 1u << 16;

  explicit RangeEncoder(std::vector<std::uint8_t>& out) : out_(out) {}

  // Narrows to [start, start + size) of total.
  void Encode(std::uint32_t start, std::uint32_t size, std::uint32_t total) {
    range_ /= total;
    low_ += start * range_;
    range_ *= size;
    Normalize();
  }

  // n equiprobable bits of value, the first one most significant (the
  // decoder's DecodeDirectBits); n = 0 writes nothing.
  void EncodeDirectBits(std::uint32_t value, std::uint32_t n) {
    while (n-- != 0) {
      range_ >>= 1;
      low_ += ((value >> n) & 1) * range_;
      Normalize();
    }
  }

  void Finish() {
    for (int i = 0; i < 4; ++i) {
      out_.push_back(static_cast<std::uint8_t>(low_ >> 24));
      low_ <<= 8;
    }
  }

 private:
  void Normalize() {
    while ((low_ ^ (low_ + range_)) < kTop || range_ < kBottom) {
      if ((low_ ^ (low_ + range_)) >= kTop) range_ = (0u - low_) & (kBottom - 1);
      out_.push_back(static_cast<std::uint8_t>(low_ >> 24));
      low_ <<= 8;
      range_ <<= 8;
    }
  }

  std::vector<std::uint8_t>& out_;
  std::uint32_t low_ = 0;
  std::uint32_t range_ = 0xFFFFFFFFu;
};

// The encoder's twin of AdaptiveFrequencyModel (codecs/AdaptiveFrequencyModel.h):
// every symbol starts at `increment`, gains `increment` when coded, and all
// frequencies become f - f / 2 once the total passes `limit`. Cumulative counts
// come from a Fenwick tree over the frequencies.
class FrequencyModelEncoder {
 public:
  static constexpr std::uint32_t kMaxSymbols = 256;

  void Setup(std::uint32_t symbolCount, std::uint32_t increment, std::uint32_t limit) {
    symbolCount_ = symbolCount;
    increment_ = increment;
    limit_ = limit;
    Reset();
  }
  void Reset();
  void Encode(RangeEncoder& encoder, std::uint32_t symbol);

 private:
  std::uint32_t Below(std::uint32_t symbol) const;  // sum of the frequencies of the symbols before it
  void Add(std::uint32_t symbol, std::uint32_t amount);
  void Rebuild();

  std::uint32_t frequencies_[kMaxSymbols] = {};
  std::uint32_t tree_[kMaxSymbols + 1] = {};  // 1-based Fenwick tree
  std::uint32_t symbolCount_ = 0;
  std::uint32_t increment_ = 0;
  std::uint32_t limit_ = 0;
  std::uint32_t total_ = 0;
};

}  // namespace lbx
