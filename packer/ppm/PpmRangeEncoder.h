// The range encoder of method 6: the arithmetic of packer/lz/RangeEncoder (the
// carry-less coder that codecs/ppm/PpmRangeDecoder reads), as a small value
// that the encoder's symbol loop keeps in registers, the way the decoder keeps
// its own: the model's heap stores would otherwise send the coder's fields
// back to memory at every update. Bytes go into a fixed buffer that the
// caller empties between symbols, once Full() says so.
#pragma once

#include <cstdint>

namespace lbx {

class PpmRangeEncoder {
 public:
  static constexpr std::uint32_t kTop = 1u << 24;
  static constexpr std::uint32_t kBottom = 1u << 16;
  static constexpr std::uint32_t kBufferBytes = 1u << 16;
  // One symbol sends at most four bytes for each context it visits (orders
  // up to 255, and the order -1 escape).
  static constexpr std::uint32_t kSymbolBytes = 4 * 258;

  explicit PpmRangeEncoder(std::uint8_t* buffer) : out_(buffer) {}

  // Narrows to [start, start + size) of total.
  void Encode(std::uint32_t start, std::uint32_t size, std::uint32_t total) {
    range_ /= total;
    low_ += start * range_;
    range_ *= size;
    while ((low_ ^ (low_ + range_)) < kTop || range_ < kBottom) {
      if ((low_ ^ (low_ + range_)) >= kTop) range_ = (0u - low_) & (kBottom - 1);
      out_[count_++] = static_cast<std::uint8_t>(low_ >> 24);
      low_ <<= 8;
      range_ <<= 8;
    }
  }
  // The last four bytes of the run.
  void Finish() {
    for (int i = 0; i < 4; ++i) {
      out_[count_++] = static_cast<std::uint8_t>(low_ >> 24);
      low_ <<= 8;
    }
  }

  // Whether the buffer may not hold another symbol's bytes.
  bool Full() const { return count_ > kBufferBytes - kSymbolBytes; }
  std::uint32_t Count() const { return count_; }
  void Empty() { count_ = 0; }

 private:
  std::uint8_t* out_;
  std::uint32_t count_ = 0;
  std::uint32_t low_ = 0;
  std::uint32_t range_ = 0xFFFFFFFFu;
};

}  // namespace lbx
