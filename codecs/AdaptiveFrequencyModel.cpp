// Set-up, reset and halving of the running-sum frequency model.
#include "codecs/AdaptiveFrequencyModel.h"

#include <new>

namespace lbx {

namespace {

// Storage of its own is allocated one vector longer and aligned here for the
// vector loads.
std::uint16_t* Aligned(std::uint16_t* block) {
  const auto address = reinterpret_cast<std::uintptr_t>(block);
  return block + ((16 - (address & 15)) & 15) / 2;
}

}  // namespace

ResultCode AdaptiveFrequencyModel::Setup(ResultCode* result, RangeDecoder* decoder, std::uint32_t symbolCount,
                                         std::uint32_t increment, std::uint32_t limit) {
  ownStorage_.reset(new (std::nothrow) std::uint16_t[StorageUnits(symbolCount) + kLanes]);
  if (!ownStorage_) return kResultNoMemory;
  Bind(result, decoder, symbolCount, increment, limit, Aligned(ownStorage_.get()));
  return kResultOk;
}

void AdaptiveFrequencyModel::Setup(ResultCode* result, RangeDecoder* decoder, std::uint32_t symbolCount,
                                   std::uint32_t increment, std::uint32_t limit, std::uint16_t* storage) {
  ownStorage_.reset();
  Bind(result, decoder, symbolCount, increment, limit, storage);
}

void AdaptiveFrequencyModel::Bind(ResultCode* result, RangeDecoder* decoder, std::uint32_t symbolCount,
                                  std::uint32_t increment, std::uint32_t limit, std::uint16_t* storage) {
  result_ = result;
  decoder_ = decoder;
  symbolCount_ = symbolCount;
  units_ = StorageUnits(symbolCount);
  increment_ = increment;
  limit_ = limit;
  sums_ = storage;
  Reset();
}

void AdaptiveFrequencyModel::Reset() {
  total_ = symbolCount_ * increment_;
  for (std::uint32_t i = 0; i < units_; ++i) {
    sums_[i] = static_cast<std::uint16_t>(i < symbolCount_ ? (i + 1) * increment_ : total_);
  }
}

void AdaptiveFrequencyModel::Halve() {
  // f - f / 2 keeps every frequency at 1 or more.
  std::uint32_t below = 0;  // the old sum before symbol i
  std::uint32_t sum = 0;    // the new one
  for (std::uint32_t i = 0; i < symbolCount_; ++i) {
    const std::uint32_t frequency = sums_[i] - below;
    below = sums_[i];
    sum += frequency - frequency / 2;
    sums_[i] = static_cast<std::uint16_t>(sum);
  }
  for (std::uint32_t i = symbolCount_; i < units_; ++i) sums_[i] = static_cast<std::uint16_t>(sum);
  total_ = sum;
}

}  // namespace lbx
