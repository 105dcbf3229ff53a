// Reset, halving and the portable decode of the raw-block byte model.
#include "codecs/lz/RawByteModel.h"

namespace lbx {

void RawByteModel::Reset() {
  for (std::uint32_t g = 0; g < 16; ++g) {
    groupStart_[g] = static_cast<std::uint16_t>(g * 16 * kIncrement);
    for (std::uint32_t j = 0; j < 16; ++j) withinGroup_[g][j] = static_cast<std::uint16_t>(j * kIncrement);
  }
  for (std::uint16_t& f : frequency_) f = kIncrement;
  total_ = kSymbolCount * kIncrement;
}

void RawByteModel::Halve() {
  // f - f / 2 keeps every frequency at 1 or more; the counts are rebuilt from
  // the new frequencies.
  std::uint32_t total = 0;
  for (std::uint32_t g = 0; g < 16; ++g) {
    groupStart_[g] = static_cast<std::uint16_t>(total);
    std::uint32_t within = 0;
    for (std::uint32_t j = 0; j < 16; ++j) {
      std::uint16_t& f = frequency_[g * 16 + j];
      f = static_cast<std::uint16_t>(f - f / 2);
      withinGroup_[g][j] = static_cast<std::uint16_t>(within);
      within += f;
    }
    total += within;
  }
  total_ = total;
}

RawByteModel::Symbol RawByteModel::DecodePortable(std::uint32_t target) {
  std::uint32_t group = 0;
  while (group < 15 && groupStart_[group + 1] <= target) ++group;
  const std::uint32_t groupLow = groupStart_[group];
  const std::uint32_t wanted = target - groupLow;
  std::uint32_t index = 0;
  while (index < 15 && withinGroup_[group][index + 1] <= wanted) ++index;
  for (std::uint32_t g = group + 1; g < 16; ++g) groupStart_[g] = static_cast<std::uint16_t>(groupStart_[g] + kIncrement);
  for (std::uint32_t j = index + 1; j < 16; ++j) {
    withinGroup_[group][j] = static_cast<std::uint16_t>(withinGroup_[group][j] + kIncrement);
  }
  const std::uint32_t value = group * 16 + index;
  const Symbol symbol{value, groupLow + withinGroup_[group][index], frequency_[value]};
  frequency_[value] = static_cast<std::uint16_t>(symbol.frequency + kIncrement);
  total_ += kIncrement;
  if (total_ > kLimit) Halve();
  return symbol;
}

}  // namespace lbx
