// An adaptive multi-symbol model on the range decoder: every symbol starts with
// the same frequency, each decoded symbol gains `increment`, and all
// frequencies are halved once their total passes `limit`.
//
// The counts are kept as running sums: sums[i] is the sum of the frequencies of
// symbols 0 to i, in 16-bit lanes (limit + increment stays below 2^15), padded
// to a multiple of 8 lanes that hold the total, as the sums of symbols of
// frequency 0 would. Finding the symbol of a target is then a few vector
// compares and a bit scan (the first sum above the target), with no branch on
// the data to mispredict, and an update adds the increment to every lane from
// the symbol on, one vector operation per 8 symbols. The alphabets that this
// serves are small (6 to 128 symbols; 256 in tests).
#pragma once

#include <bit>
#include <cstdint>
#include <memory>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "codecs/DamagedData.h"
#include "codecs/RangeDecoder.h"
#include "startup/ResultCode.h"

namespace lbx {

class AdaptiveFrequencyModel {
 public:
  // limit + increment must stay below this (the sums are signed 16-bit lanes).
  static constexpr std::uint32_t kMaxTotal = 0x7FFF;
  static constexpr std::uint32_t kLanes = 8;

  // 16-bit units of storage a model of symbolCount symbols needs.
  static constexpr std::uint32_t StorageUnits(std::uint32_t symbolCount) {
    return (symbolCount + kLanes - 1) / kLanes * kLanes;
  }

  // Allocates its own storage: kResultOk or kResultNoMemory. symbolCount >= 1,
  // increment >= 1, limit + increment <= kMaxTotal.
  ResultCode Setup(ResultCode* result, RangeDecoder* decoder, std::uint32_t symbolCount,
                   std::uint32_t increment, std::uint32_t limit);
  // Works in caller-owned storage of StorageUnits(symbolCount) units, aligned
  // to 16 bytes, so that families of small models can live in one block.
  void Setup(ResultCode* result, RangeDecoder* decoder, std::uint32_t symbolCount, std::uint32_t increment,
             std::uint32_t limit, std::uint16_t* storage);

  void Reset();

  // The next symbol. A target outside the total (damaged data) gives 0 and
  // leaves the model and the decoder's low end as they were.
  std::uint32_t DecodeSymbol() {
    const std::uint32_t total = total_;
    const std::uint32_t target = decoder_->ScaleTargetSmall(total);
    if (DamagedIf(result_, target >= total)) return 0;
    const std::uint32_t symbol = FirstAbove(target);
    const std::uint32_t low = LowCount(symbol);
    decoder_->DecodeAndNormalize(low, sums_[symbol] - low);
    Update(symbol);
    return symbol;
  }

  // DecodeSymbol through a decoder held in a loop's locals
  // (LocalRangeDecoder). The search and the update do the same work whatever
  // the symbol, so that nothing in them depends on the data.
  // kUnits: StorageUnits(SymbolCount()) where the caller knows it (the loops
  // then have a fixed length), else 0.
  template <std::uint32_t kUnits = 0, typename Decoder>
  [[gnu::always_inline]] std::uint32_t DecodeWith(Decoder& decoder) {
    const std::uint32_t total = total_;
    const std::uint32_t range = decoder.ScaleRangeSmall(total);
    const std::uint32_t target = range != 0 ? decoder.Offset() / range : total;
    if (DamagedIf(result_, target >= total)) return 0;
    const std::uint32_t symbol = FirstAboveWhole<kUnits>(target);
    // The sum below the symbol, 0 for symbol 0, as a mask instead of a branch.
    const std::uint32_t nonzero = symbol != 0 ? 1u : 0u;
    const std::uint32_t low = sums_[symbol - nonzero] & (0u - nonzero);
    decoder.DecodeAndNormalize(low, sums_[symbol] - low);
    UpdateWhole<kUnits>(symbol);
    return symbol;
  }

  // The encoding side of DecodeSymbol, through the same counts and the same
  // adaptation: the coder narrows to [LowCount, LowCount + Frequency) of Total.
  template <typename Coder>
  void EncodeSymbol(Coder& coder, std::uint32_t symbol) {
    coder.Encode(LowCount(symbol), Frequency(symbol), total_);
    Update(symbol);
  }

  // Sum of the frequencies of the symbols below symbol.
  std::uint32_t LowCount(std::uint32_t symbol) const { return symbol == 0 ? 0 : sums_[symbol - 1]; }

  // The adaptation after symbol was coded.
  void Update(std::uint32_t symbol) {
#if defined(__SSE2__)
    // Lanes from symbol on: index > symbol - 1 (as signed 16-bit numbers, -1
    // for symbol 0 takes every lane).
    const std::uint32_t first = symbol / kLanes * kLanes;
    const __m128i from = Broadcast(static_cast<int>(symbol) - 1);
    const __m128i inc = Broadcast(static_cast<int>(increment_));
    const __m128i step = _mm_set1_epi16(static_cast<short>(kLanes));
    __m128i index = _mm_add_epi16(_mm_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7), Broadcast(static_cast<int>(first)));
    __m128i* p = reinterpret_cast<__m128i*>(sums_ + first);
    __m128i* const end = reinterpret_cast<__m128i*>(sums_ + units_);
    for (; p != end; ++p) {
      _mm_store_si128(p, _mm_add_epi16(_mm_load_si128(p), _mm_and_si128(_mm_cmpgt_epi16(index, from), inc)));
      index = _mm_add_epi16(index, step);
    }
#else
    for (std::uint32_t i = symbol; i < units_; ++i) sums_[i] = static_cast<std::uint16_t>(sums_[i] + increment_);
#endif
    total_ += increment_;
    if (total_ > limit_) Halve();
  }

  std::uint32_t SymbolCount() const { return symbolCount_; }
  std::uint32_t Total() const { return total_; }
  std::uint32_t Frequency(std::uint32_t symbol) const { return sums_[symbol] - LowCount(symbol); }

 private:
  void Bind(ResultCode* result, RangeDecoder* decoder, std::uint32_t symbolCount, std::uint32_t increment,
            std::uint32_t limit, std::uint16_t* storage);
  void Halve();

#if defined(__SSE2__)
  // value in every 16-bit lane, straight from a register (a 16-bit broadcast
  // can go through a narrow store and a wide load, which stalls).
  static __m128i Broadcast(int value) {
    return _mm_shuffle_epi32(_mm_shufflelo_epi16(_mm_cvtsi32_si128(value), 0), 0);
  }
#endif

  // FirstAbove over all the sums without stopping early (models of up to 64
  // symbols; larger ones search as FirstAbove does).
  template <std::uint32_t kUnits>
  std::uint32_t FirstAboveWhole(std::uint32_t target) const {
#if defined(__SSE2__)
    static_assert(kUnits <= 64);
    if (kUnits == 0 && units_ > 64) return FirstAbove(target);
    const std::uint32_t units = kUnits != 0 ? kUnits : units_;
    const __m128i t = Broadcast(static_cast<int>(target));
    const __m128i* p = reinterpret_cast<const __m128i*>(sums_);
    std::uint64_t mask = 0;
#pragma GCC unroll 4
    for (std::uint32_t first = 0; first < units; first += 2 * kLanes, p += 2) {
      const __m128i* q = first + kLanes < units ? p + 1 : p;
      const __m128i a = _mm_cmpgt_epi16(_mm_load_si128(p), t);
      const __m128i b = _mm_cmpgt_epi16(_mm_load_si128(q), t);
      mask |= static_cast<std::uint64_t>(_mm_movemask_epi8(_mm_packs_epi16(a, b))) << first;
    }
    return static_cast<std::uint32_t>(std::countr_zero(mask));
#else
    return FirstAbove(target);
#endif
  }

  // Update over all the sums, the lanes below the symbol adding 0.
  template <std::uint32_t kUnits>
  void UpdateWhole(std::uint32_t symbol) {
#if defined(__SSE2__)
    const __m128i from = Broadcast(static_cast<int>(symbol) - 1);
    const __m128i inc = Broadcast(static_cast<int>(increment_));
    const __m128i step = _mm_set1_epi16(static_cast<short>(kLanes));
    __m128i index = _mm_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7);
    __m128i* p = reinterpret_cast<__m128i*>(sums_);
    __m128i* const end = reinterpret_cast<__m128i*>(sums_ + (kUnits != 0 ? kUnits : units_));
#pragma GCC unroll 8
    for (; p != end; ++p) {
      _mm_store_si128(p, _mm_add_epi16(_mm_load_si128(p), _mm_and_si128(_mm_cmpgt_epi16(index, from), inc)));
      index = _mm_add_epi16(index, step);
    }
    total_ += increment_;
    if (total_ > limit_) Halve();
#else
    Update(symbol);
#endif
  }

  // The first symbol whose running sum exceeds target (< total, so one does).
  std::uint32_t FirstAbove(std::uint32_t target) const {
#if defined(__SSE2__)
    const __m128i t = Broadcast(static_cast<int>(target));
    const __m128i* p = reinterpret_cast<const __m128i*>(sums_);
    std::uint32_t first = 0;
    for (;; p += 2, first += 2 * kLanes) {
      // A lone last vector is paired with itself: its lanes come twice, and
      // the bit scan stops at the first of them.
      const __m128i* q = first + kLanes < units_ ? p + 1 : p;
      const __m128i a = _mm_cmpgt_epi16(_mm_load_si128(p), t);
      const __m128i b = _mm_cmpgt_epi16(_mm_load_si128(q), t);
      const std::uint32_t mask = static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_packs_epi16(a, b)));
      if (mask != 0) return first + static_cast<std::uint32_t>(std::countr_zero(mask));
    }
#else
    std::uint32_t symbol = 0;
    while (sums_[symbol] <= target) ++symbol;
    return symbol;
#endif
  }

  ResultCode* result_ = nullptr;
  RangeDecoder* decoder_ = nullptr;
  std::uint32_t total_ = 0;
  std::uint32_t symbolCount_ = 0;
  std::uint32_t units_ = 0;  // StorageUnits(symbolCount_)
  std::uint32_t increment_ = 0;
  std::uint32_t limit_ = 0;
  std::uint16_t* sums_ = nullptr;
  std::unique_ptr<std::uint16_t[]> ownStorage_;
};

}  // namespace lbx
