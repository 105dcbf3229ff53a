// Decoding and adaptation of the Fenwick-tree frequency model.
#include "codecs/AdaptiveFrequencyModel.h"

#include <bit>
#include <new>

#include "codecs/DamagedData.h"

namespace lbx {

ResultCode AdaptiveFrequencyModel::Setup(ResultCode* result, RangeDecoder* decoder, std::uint32_t symbolCount,
                                         std::uint32_t increment, std::uint32_t limit) {
  ownStorage_.reset(new (std::nothrow) std::uint32_t[StorageWords(symbolCount)]);
  if (!ownStorage_) return kResultNoMemory;
  Bind(result, decoder, symbolCount, increment, limit, ownStorage_.get());
  return kResultOk;
}

void AdaptiveFrequencyModel::Setup(ResultCode* result, RangeDecoder* decoder, std::uint32_t symbolCount,
                                   std::uint32_t increment, std::uint32_t limit, std::uint32_t* storage) {
  ownStorage_.reset();
  Bind(result, decoder, symbolCount, increment, limit, storage);
}

void AdaptiveFrequencyModel::Bind(ResultCode* result, RangeDecoder* decoder, std::uint32_t symbolCount,
                                  std::uint32_t increment, std::uint32_t limit, std::uint32_t* storage) {
  result_ = result;
  decoder_ = decoder;
  symbolCount_ = symbolCount;
  increment_ = increment;
  limit_ = limit;
  topBit_ = std::bit_ceil(symbolCount) >> 1;
  tree_ = storage;
  frequencies_ = storage + symbolCount;
  Reset();
}

void AdaptiveFrequencyModel::Reset() {
  for (std::uint32_t i = 0; i < symbolCount_; ++i) {
    frequencies_[i] = increment_;
    tree_[i] = increment_ * (i & (0u - i));  // a node covers (i & -i) symbols
  }
  tree_[0] = increment_;
  total_ = symbolCount_ * increment_;
}

std::uint32_t AdaptiveFrequencyModel::DecodeSymbol() {
  std::uint32_t target = decoder_->ScaleTargetSmall(total_);
  if (DamagedIf(result_, target >= total_)) return 0;

  std::uint32_t symbol = 0;
  std::uint32_t lowCount = 0;
  if (target >= tree_[0]) {
    // Descend to the last position whose cumulative count (beyond symbol 0)
    // is still below rest; the symbol is the one after it.
    std::uint32_t rest = target - tree_[0] + 1;
    std::uint32_t position = 0;
    for (std::uint32_t step = topBit_; step != 0; step >>= 1) {
      std::uint32_t next = position + step;
      if (next < symbolCount_ && tree_[next] < rest) {
        rest -= tree_[next];
        position = next;
      }
    }
    symbol = position + 1;
    // What the descent subtracted is the cumulative count up to the symbol.
    lowCount = target + 1 - rest;
  }

  decoder_->DecodeAndNormalize(lowCount, frequencies_[symbol]);
  Update(symbol);
  return symbol;
}

void AdaptiveFrequencyModel::Halve() {
  // f - f / 2 keeps every frequency at 1 or more. Rebuilding the tree in one
  // pass gives the same nodes as subtracting symbol by symbol.
  std::uint32_t total = 0;
  for (std::uint32_t i = 0; i < symbolCount_; ++i) {
    frequencies_[i] -= frequencies_[i] / 2;
    tree_[i] = frequencies_[i];
    total += frequencies_[i];
  }
  for (std::uint32_t k = 1; k < symbolCount_; ++k) {
    std::uint32_t parent = k + (k & (0u - k));
    if (parent < symbolCount_) tree_[parent] += tree_[k];
  }
  total_ = total;
}

}  // namespace lbx
