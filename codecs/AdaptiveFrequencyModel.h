// An adaptive multi-symbol model on the range decoder: every symbol starts with
// the same frequency, each decoded symbol gains `increment`, and all
// frequencies are halved once their total passes `limit`.
//
// Cumulative counts live in a Fenwick tree so that finding the symbol of a
// target and updating after it are logarithmic in the alphabet size. The tree
// keeps symbol 0 apart: tree[0] is its frequency, and tree[k] for k >= 1 is the
// sum of the frequencies of symbols k - (k & -k) + 1 to k. Invariant:
// total == tree[0] + (sum of tree[k] along k, k & (k - 1), ... from symbolCount - 1)
// == the sum of all frequencies.
#pragma once

#include <cstdint>
#include <memory>

#include "codecs/RangeDecoder.h"
#include "startup/ResultCode.h"

namespace lbx {

class AdaptiveFrequencyModel {
 public:
  // Words of storage a model of symbolCount symbols needs (tree and frequencies).
  static constexpr std::uint32_t StorageWords(std::uint32_t symbolCount) { return 2 * symbolCount; }

  // Allocates its own storage: kResultOk or kResultNoMemory. symbolCount >= 1.
  ResultCode Setup(ResultCode* result, RangeDecoder* decoder, std::uint32_t symbolCount,
                   std::uint32_t increment, std::uint32_t limit);
  // Works in caller-owned storage of StorageWords(symbolCount) words, so that
  // families of small models can live in one block.
  void Setup(ResultCode* result, RangeDecoder* decoder, std::uint32_t symbolCount, std::uint32_t increment,
             std::uint32_t limit, std::uint32_t* storage);

  void Reset();

  // The next symbol. A target outside the total (damaged data) gives 0 and
  // leaves the model and the decoder's low end as they were.
  std::uint32_t DecodeSymbol();

  // The encoding side of DecodeSymbol, through the same counts and the same
  // adaptation: the coder narrows to [LowCount, LowCount + Frequency) of Total.
  template <typename Coder>
  void EncodeSymbol(Coder& coder, std::uint32_t symbol) {
    coder.Encode(LowCount(symbol), frequencies_[symbol], total_);
    Update(symbol);
  }

  // Sum of the frequencies of the symbols below symbol.
  std::uint32_t LowCount(std::uint32_t symbol) const {
    if (symbol == 0) return 0;
    std::uint32_t sum = tree_[0];
    for (std::uint32_t k = symbol - 1; k != 0; k &= k - 1) sum += tree_[k];
    return sum;
  }

  // The adaptation after symbol was coded.
  void Update(std::uint32_t symbol) {
    frequencies_[symbol] += increment_;
    if (symbol == 0) {
      tree_[0] += increment_;
    } else {
      for (std::uint32_t k = symbol; k < symbolCount_; k += k & (0u - k)) tree_[k] += increment_;
    }
    total_ += increment_;
    if (total_ > limit_) Halve();
  }

  std::uint32_t SymbolCount() const { return symbolCount_; }
  std::uint32_t Total() const { return total_; }
  std::uint32_t Frequency(std::uint32_t symbol) const { return frequencies_[symbol]; }

 private:
  void Bind(ResultCode* result, RangeDecoder* decoder, std::uint32_t symbolCount, std::uint32_t increment,
            std::uint32_t limit, std::uint32_t* storage);
  void Halve();

  ResultCode* result_ = nullptr;
  RangeDecoder* decoder_ = nullptr;
  std::uint32_t total_ = 0;
  std::uint32_t symbolCount_ = 0;
  std::uint32_t increment_ = 0;
  std::uint32_t limit_ = 0;
  std::uint32_t topBit_ = 0;  // half the smallest power of two >= symbolCount: first step of the search
  std::uint32_t* tree_ = nullptr;
  std::uint32_t* frequencies_ = nullptr;
  std::unique_ptr<std::uint32_t[]> ownStorage_;
};

}  // namespace lbx
