// Set-up, reset and halving of the seventeen nibble models of a byte model.
#include "codecs/NibbleByteModel.h"

namespace lbx {

ResultCode NibbleByteModel::Setup(ResultCode* result, RangeDecoder* decoder, std::uint32_t increment,
                                  std::uint32_t limit) {
  result_ = result;
  decoder_ = decoder;
  increment_ = increment;
  limit_ = limit;
  for (std::uint32_t i = 0; i < 2 * kSymbols; ++i) ramp_[i] = static_cast<std::uint16_t>(i < kSymbols ? 0 : increment);
  Reset();
  return kResultOk;
}

void NibbleByteModel::Reset() {
  for (std::uint16_t* sums : sums_) {
    for (std::uint32_t i = 0; i < kSymbols; ++i) sums[i] = static_cast<std::uint16_t>((i + 1) * increment_);
  }
}

void NibbleByteModel::Halve(std::uint16_t* sums) {
  std::uint32_t below = 0;  // the old sum before symbol i
  std::uint32_t sum = 0;    // the new one
  for (std::uint32_t i = 0; i < kSymbols; ++i) {
    const std::uint32_t frequency = sums[i] - below;
    below = sums[i];
    sum += frequency - frequency / 2;
    sums[i] = static_cast<std::uint16_t>(sum);
  }
}

}  // namespace lbx
