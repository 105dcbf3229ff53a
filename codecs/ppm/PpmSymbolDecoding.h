// Decoding symbols with the PPM model: which sub-range of the range coder
// each step takes. The encoder (packer/ppm) codes the same steps.
//
// Why it is quick: one symbol is one or a few context visits, each a division
// for the threshold and a short walk over a state array sorted by falling
// frequency (so the walk usually stops at the first states); binary contexts
// cost a shift. The loop over a whole chunk lives here, next to the inlined
// symbol step, so nothing per symbol crosses a call boundary but the model's
// update, and the coder is a local copy that lives in registers.
//
// Why a template: the steps are the same whatever coder supplies the
// sub-ranges. Method 6 runs them on PpmRangeDecoder (instantiated once, in
// PpmSymbolDecoding.cpp); the tests also run them on a coder with other
// constants to check the model against streams of other PPMd encoders. A
// Coder is a copyable value with ScaleRange(total), Below(count), Target(total),
// BelowShift(bits, count), Decode(low, high) and Normalize() with the meaning
// PpmRangeDecoder gives them.
#pragma once

#include <cstdint>

#include "codecs/ppm/PpmModel.h"

namespace lbx {

// One symbol 0..255, -1 for an escape out of order 0, or anything when the
// model failed (the caller tests Failed()).
template <typename Coder>
[[gnu::always_inline]] inline int PpmDecodeOne(PpmModel& model, Coder& coder) {
  constexpr std::uint32_t kState = PpmModel::kStateSize;
  std::uint32_t c = model.MaxContext();
  if (model.NumStats(c) != 0) {
    const std::uint32_t stats = model.Stats(c);
    const std::uint32_t n = model.NumStats(c);
    if (model.FailIf(!model.ValidStates(stats, n + 1))) return 0;
    model.Prefetch(model.Suffix(c));  // where escapes and the update go next
    const std::uint32_t total = model.SummFreq(c);
    coder.ScaleRange(total);
    std::uint32_t high = model.Freq(stats);
    if (coder.Below(high)) {
      coder.Decode(0, high);
      model.FirstHit(c, stats);
    } else {
      const std::uint32_t target = coder.Target(total);
      model.ClearPrevSuccess();
      std::uint32_t s = stats;
      for (std::uint32_t i = n;;) {
        s += kState;
        high += model.Freq(s);
        if (high > target) {
          coder.Decode(high - model.Freq(s), high);
          model.LaterHit(c, s);
          break;
        }
        if (--i == 0) {
          coder.Decode(high, total);
          model.FirstEscape(c);
          break;
        }
      }
    }
  } else {
    std::uint16_t* p = model.BinaryProbability(c);
    if (p == nullptr) return 0;
    // The update goes to the suffix's states (the suffix itself has just
    // been read): asked for now, while the symbol is decoded.
    const std::uint32_t suffix = model.Suffix(c);
    if (model.NumStats(suffix) != 0) model.Prefetch(model.Stats(suffix));
    // A comparison, not a division, decides (p is below 2^14).
    if (coder.BelowShift(PpmModel::kBinaryScaleBits, *p)) {
      coder.Decode(0, *p);
      model.BinaryHit(c, p);
    } else {
      coder.Decode(*p, PpmModel::kBinaryScale);
      model.BinaryMiss(c, p);
    }
  }

  while (model.FoundState() == 0) {
    coder.Normalize();
    c = model.NextSuffix(c);
    if (c == 0) return -1;
    const std::uint32_t stats = model.Stats(c);
    const std::uint32_t n = model.NumStats(c);
    if (model.FailIf(!model.ValidStates(stats, n + 1) || n < model.NumMasked())) return 0;
    std::uint32_t escFreq;
    PpmModel::SeeContext* see = model.MakeEscFreq(c, &escFreq);
    // The unmasked states' total, without a branch per state: whether a
    // state is masked is a coin toss to the branch predictor. Two states a
    // step, in two sums. (A context has at least two states here.)
    const std::uint8_t* const mask = model.CharMask();
    const std::uint8_t* const first = model.Heap() + stats;
    const std::uint8_t* const end = first + (n + 1) * kState;
    std::uint32_t high = 0;
    std::uint32_t high1 = 0;
    const std::uint8_t* p = first;
    for (const std::uint8_t* const pairsEnd = first + (n + 1) / 2 * 2 * kState; p != pairsEnd; p += 2 * kState) {
      high += p[1] & mask[p[0]];
      high1 += p[kState + 1] & mask[p[kState]];
    }
    if (p != end) high += p[1] & mask[p[0]];
    high += high1;
    // A sound model always leaves an unmasked state here. Only the escape out
    // of order 0 (damaged data) leaves every symbol masked, and no later
    // symbol could then be found: the file ends as damaged.
    if (model.FailIf(high == 0)) return 0;
    const std::uint32_t scale = escFreq + high;
    coder.ScaleRange(scale);
    if (coder.Below(high)) {
      const std::uint32_t target = coder.Target(scale);
      // Stops at an unmasked state: only those move the sum on.
      p = first;
      std::uint32_t sum = 0;
      for (;; p += kState) {
        sum += p[1] & mask[p[0]];
        if (sum > target) break;
      }
      coder.Decode(sum - p[1], sum);
      model.MaskedHit(c, stats + static_cast<std::uint32_t>(p - first), see);
    } else {
      coder.Decode(high, scale);
      model.MaskedEscape(c, see, scale);
    }
  }

  const int symbol = static_cast<int>(model.Symbol(model.FoundState()));
  model.AfterSymbol(c);
  coder.Normalize();
  return symbol;
}

// Decodes count bytes into out (an escape out of order 0 gives 255). False
// when the model found itself inconsistent; out is then partly written.
// The coder works on a local copy, which stays in registers: the model's
// heap stores go through byte pointers and would otherwise force every coder
// field back to memory.
template <typename Coder>
bool PpmDecodeSymbols(PpmModel& model, Coder& coder, std::uint8_t* out, std::uint32_t count) {
  Coder local = coder;
  bool sound = true;
  for (std::uint32_t i = 0; i < count; ++i) {
    const int symbol = PpmDecodeOne(model, local);
    if (model.Failed()) [[unlikely]] {
      sound = false;
      break;
    }
    out[i] = static_cast<std::uint8_t>(symbol);
  }
  coder = local;
  return sound;
}

}  // namespace lbx
