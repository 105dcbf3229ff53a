// The adaptive frequency model on the encoding side.
#include "packer/lz/RangeEncoder.h"

namespace lbx {

// Keeps per-symbol counts and a Fenwick tree over them in step, so a cumulative count takes a
// logarithmic number of additions. Encode hands the range coder the counts as they stood before
// the symbol and only then raises them, as a decoder knows the symbol only afterwards. Setup must
// run first, because total_ starts at 0 and is used as a divisor.
void FrequencyModelEncoder::Reset() {
  for (std::uint32_t s = 0; s < symbolCount_; ++s) frequencies_[s] = increment_;
  total_ = symbolCount_ * increment_;
  Rebuild();
}

void FrequencyModelEncoder::Rebuild() {
  for (std::uint32_t i = 1; i <= symbolCount_; ++i) tree_[i] = frequencies_[i - 1];
  for (std::uint32_t i = 1; i <= symbolCount_; ++i) {
    const std::uint32_t parent = i + (i & (0u - i));
    if (parent <= symbolCount_) tree_[parent] += tree_[i];
  }
}

std::uint32_t FrequencyModelEncoder::Below(std::uint32_t symbol) const {
  std::uint32_t sum = 0;
  for (std::uint32_t i = symbol; i != 0; i &= i - 1) sum += tree_[i];
  return sum;
}

void FrequencyModelEncoder::Add(std::uint32_t symbol, std::uint32_t amount) {
  for (std::uint32_t i = symbol + 1; i <= symbolCount_; i += i & (0u - i)) tree_[i] += amount;
}

void FrequencyModelEncoder::Encode(RangeEncoder& encoder, std::uint32_t symbol) {
  encoder.Encode(Below(symbol), frequencies_[symbol], total_);
  frequencies_[symbol] += increment_;
  Add(symbol, increment_);
  total_ += increment_;
  if (total_ > limit_) {
    total_ = 0;
    for (std::uint32_t s = 0; s < symbolCount_; ++s) {
      // Rounds up, so 9 becomes 5 and 1 stays 1; no symbol falls to an empty range.
      frequencies_[s] -= frequencies_[s] / 2;
      total_ += frequencies_[s];
    }
    Rebuild();
  }
}

}  // namespace lbx
