// A byte as two 16-symbol decodings: the high nibble from model 0, then the low
// nibble from the model that the high nibble selects (1 + high). Two small
// divisions instead of one 256-symbol model, with much smaller tables.
//
// Each of the 17 models adapts exactly like an AdaptiveFrequencyModel of 16
// symbols (same increment, limit and halving), but keeps its counts as 16
// running sums: sums[i] is the sum of the frequencies of symbols 0 to i, so
// the total is sums[15]. The sums stay below 2^15 (limit + increment), so a
// model is 32 bytes and both its searches and its updates are two 8-lane
// vector operations: the symbol of a target is the first whose sum exceeds it
// (two compares and a bit scan, no branch for the data to mispredict), and an
// update adds the increment to the sums from the symbol on. The method-7
// literals (512 of these byte models) take about 290 KiB instead of 1.5 MiB.
#pragma once

#include <bit>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "codecs/DamagedData.h"
#include "codecs/RangeDecoder.h"
#include "startup/ResultCode.h"

namespace lbx {

class NibbleByteModel {
 public:
  static constexpr std::uint32_t kModelCount = 17;
  static constexpr std::uint32_t kSymbols = 16;
  // limit + increment must stay below this (the sums are compared as signed
  // 16-bit lanes).
  static constexpr std::uint32_t kMaxTotal = 0x7FFF;

  // The models live in this object, so setting up cannot fail. increment >= 1,
  // limit + increment <= kMaxTotal.
  ResultCode Setup(ResultCode* result, RangeDecoder* decoder, std::uint32_t increment, std::uint32_t limit);
  void Reset();

  std::uint32_t DecodeSymbol() {
    const std::uint32_t high = DecodeNibble(0);
    const std::uint32_t low = DecodeNibble(1 + high);
    return high * 16 + low;
  }

  // DecodeSymbol through a decoder held in a loop's locals
  // (LocalRangeDecoder).
  template <typename Decoder>
  [[gnu::always_inline]] std::uint32_t DecodeWith(Decoder& decoder) {
    const std::uint32_t high = DecodeNibbleWith(decoder, 0);
    const std::uint32_t low = DecodeNibbleWith(decoder, 1 + high);
    return high * 16 + low;
  }

  template <typename Coder>
  void EncodeSymbol(Coder& coder, std::uint32_t byte) {
    EncodeNibble(coder, 0, byte >> 4);
    EncodeNibble(coder, 1 + (byte >> 4), byte & 15);
  }

  // Model index's current counts, as an AdaptiveFrequencyModel would give them.
  std::uint32_t Frequency(std::uint32_t index, std::uint32_t symbol) const {
    const std::uint16_t* sums = sums_[index];
    return symbol == 0 ? sums[0] : static_cast<std::uint32_t>(sums[symbol] - sums[symbol - 1]);
  }
  std::uint32_t Total(std::uint32_t index) const { return sums_[index][kSymbols - 1]; }
  std::uint32_t LowCount(std::uint32_t index, std::uint32_t symbol) const {
    return symbol == 0 ? 0 : sums_[index][symbol - 1];
  }

 private:
  std::uint32_t DecodeNibble(std::uint32_t index) {
    std::uint16_t* sums = sums_[index];
    const std::uint32_t total = sums[kSymbols - 1];
    const std::uint32_t target = decoder_->ScaleTargetSmall(total);
    // A target outside the total (damaged data) gives 0 and leaves the model
    // and the decoder's low end as they were.
    if (DamagedIf(result_, target >= total)) return 0;
    const std::uint32_t symbol = FirstAbove(sums, target);
    const std::uint32_t low = symbol == 0 ? 0 : sums[symbol - 1];
    decoder_->DecodeAndNormalize(low, sums[symbol] - low);
    Update(sums, symbol, total);
    return symbol;
  }

  template <typename Decoder>
  [[gnu::always_inline]] std::uint32_t DecodeNibbleWith(Decoder& decoder, std::uint32_t index) {
    std::uint16_t* sums = sums_[index];
    const std::uint32_t total = sums[kSymbols - 1];
    const std::uint32_t range = decoder.ScaleRangeSmall(total);
    const std::uint32_t target = range != 0 ? decoder.Offset() / range : total;
    if (DamagedIf(result_, target >= total)) return 0;
    const std::uint32_t symbol = FirstAbove(sums, target);
    // The sum below the symbol, 0 for symbol 0, as a mask instead of a branch.
    const std::uint32_t low = sums[(symbol - 1) & (kSymbols - 1)] & (0u - static_cast<std::uint32_t>(symbol != 0));
    decoder.DecodeAndNormalize(low, sums[symbol] - low);
    Update(sums, symbol, total);
    return symbol;
  }

  // The first symbol whose running sum exceeds target (< total, so one does).
  static std::uint32_t FirstAbove(const std::uint16_t* sums, std::uint32_t target) {
#if defined(__SSE2__)
    __m128i t = _mm_cvtsi32_si128(static_cast<int>(target));
    t = _mm_shuffle_epi32(_mm_shufflelo_epi16(t, 0), 0);
    const __m128i a = _mm_cmpgt_epi16(_mm_load_si128(reinterpret_cast<const __m128i*>(sums)), t);
    const __m128i b = _mm_cmpgt_epi16(_mm_load_si128(reinterpret_cast<const __m128i*>(sums + 8)), t);
    const std::uint32_t mask = static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_packs_epi16(a, b)));
    return static_cast<std::uint32_t>(std::countr_zero(mask | 0x10000u));
#else
    std::uint32_t symbol = 0;
    for (std::uint32_t i = 0; i < kSymbols - 1; ++i) symbol += sums[i] <= target ? 1 : 0;
    return symbol;
#endif
  }

  template <typename Coder>
  void EncodeNibble(Coder& coder, std::uint32_t index, std::uint32_t symbol) {
    coder.Encode(LowCount(index, symbol), Frequency(index, symbol), Total(index));
    Update(sums_[index], symbol, Total(index));
  }

  // The adaptation after symbol was coded: its frequency grows by the
  // increment (so every sum from it on does), then the halving past the limit.
  // The new total comes from the old one in a register, not from the sums just
  // stored.
  void Update(std::uint16_t* sums, std::uint32_t symbol, std::uint32_t total) {
#if defined(__SSE2__)
    // ramp_ + 16 - symbol holds 0 for the lanes below the symbol and the
    // increment from it on: two loads instead of a broadcast and compares.
    const std::uint16_t* add = ramp_ + kSymbols - symbol;
    __m128i* p = reinterpret_cast<__m128i*>(sums);
    _mm_store_si128(p, _mm_add_epi16(_mm_load_si128(p), _mm_loadu_si128(reinterpret_cast<const __m128i*>(add))));
    _mm_store_si128(p + 1,
                    _mm_add_epi16(_mm_load_si128(p + 1), _mm_loadu_si128(reinterpret_cast<const __m128i*>(add + 8))));
#else
    for (std::uint32_t i = symbol; i < kSymbols; ++i) sums[i] = static_cast<std::uint16_t>(sums[i] + increment_);
#endif
    if (total + increment_ > limit_) [[unlikely]] Halve(sums);
  }

  // f - f / 2 for every frequency, in symbol order; never below 1.
  void Halve(std::uint16_t* sums);

  ResultCode* result_ = nullptr;
  RangeDecoder* decoder_ = nullptr;
  std::uint32_t increment_ = 0;
  std::uint32_t limit_ = 0;
  alignas(16) std::uint16_t sums_[kModelCount][kSymbols] = {};
  std::uint16_t ramp_[2 * kSymbols] = {};  // 16 zeros, then 16 times the increment
};

}  // namespace lbx
