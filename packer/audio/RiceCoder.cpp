// Bit counts and writing of Rice-coded residuals.
#include "packer/audio/RiceCoder.h"

#include <bit>

#include "codecs/audio/AdaptiveRice.h"
#include "codecs/audio/SampleArithmetic.h"

namespace lbx {

namespace {

// Prices residuals under the fixed and the adaptive Rice code, then writes them in the one chosen.
// ChooseFixedRice and RankRice both end in BestFixedRice, which counts real bits, while the
// adaptive code is either estimated run by run or walked exactly. The choices returned here have
// adaptive unset, so a caller that prefers that code must set the flag before WriteResiduals. The
// counts and the writer must agree on the layout: a change to one needs the same change to the
// other.
constexpr std::uint32_t kLargestFixedK = 15;

using audio::Magnitude;

void PutResidual(LzBitWriter& out, std::int32_t value, std::uint32_t k) {
  const std::uint32_t magnitude = Magnitude(value);
  const std::uint32_t sign = value < 0 ? 1 : 0;
  std::uint32_t quotient = magnitude >> k;
  const std::uint32_t low = k == 0 ? 0 : magnitude & ((1u << k) - 1);
  // Value -5 at k = 1: quotient 2, low bit 1, so the five bits are 1 00 1 1. At the full 32 bits
  // the sign lands in bit 31.
  if (quotient + k + 2 <= 32) {
    // Sign, zeros, the one and the low bits as one field.
    out.Put((sign << (quotient + 1 + k)) | (1u << k) | low, quotient + k + 2);
    return;
  }
  out.PutBit(sign);
  // Long runs of zeros go out in whole words, until the rest and its closing one fit a single
  // field of at most 32 bits.
  while (quotient >= 32) {
    out.Put(0, 32);
    quotient -= 32;
  }
  out.Put(1, quotient + 1);
  if (k != 0) out.Put(low, k);
}

}  // namespace

namespace {

// The best of the parameters low to high by their exact bits.
RiceChoice BestFixedRice(const std::int32_t* residuals, std::uint32_t n, std::uint32_t low, std::uint32_t high) {
  RiceChoice best;
  best.bits = UINT64_MAX;
  for (std::uint32_t k = low; k <= high; k += 3) {
    // Three parameters per pass over the residuals.
    std::uint64_t q0 = 0;
    std::uint64_t q1 = 0;
    std::uint64_t q2 = 0;
    // Past high, the spare slots repeat k and cannot win, as only a strictly smaller count
    // replaces the best. For 0 to 15 the last pass prices 15 three times.
    const std::uint32_t k1 = k + 1 <= high ? k + 1 : k;
    const std::uint32_t k2 = k + 2 <= high ? k + 2 : k;
    for (std::uint32_t i = 0; i < n; ++i) {
      const std::uint32_t m = Magnitude(residuals[i]);
      q0 += m >> k;
      q1 += m >> k1;
      q2 += m >> k2;
    }
    const std::uint32_t ks[3] = {k, k1, k2};
    const std::uint64_t qs[3] = {q0, q1, q2};
    for (std::uint32_t t = 0; t < 3; ++t) {
      // Flag and parameter cost 5 bits; each residual costs its sign, the closing one, k low bits
      // and its quotient. Magnitudes 3 and 6 at k = 1: 5 + 2 * 3 + (1 + 3) = 15.
      const std::uint64_t bits = 1 + 4 + static_cast<std::uint64_t>(n) * (2 + ks[t]) + qs[t];
      if (bits < best.bits) {
        best.k = ks[t];
        best.bits = bits;
      }
    }
  }
  return best;
}

// The three parameters around log2 of the mean magnitude, where the best sits.
RiceChoice FixedRiceNearMean(const std::int32_t* residuals, std::uint32_t n, std::uint64_t sum) {
  const std::uint64_t mean = n == 0 ? 0 : sum / n;
  // The floor of log2: a mean of 10 gives 3, so parameters 2 to 4 are tried.
  const std::uint32_t guess = mean == 0 ? 0 : static_cast<std::uint32_t>(std::bit_width(mean)) - 1;
  std::uint32_t low = guess == 0 ? 0 : guess - 1;
  // Keeps all three within the 4-bit field: the highest trio is 13 to 15.
  if (low + 2 > kLargestFixedK) low = kLargestFixedK - 2;
  return BestFixedRice(residuals, n, low, low + 2);
}

constexpr std::uint32_t kAdaptiveRun = 32;

// The estimate of the adaptive code from the magnitude sum of a run.
std::uint64_t RunBits(std::uint64_t sum, std::uint32_t count) {
  // The parameter near log2 of the mean; each quotient loses about half a
  // unit to its floor.
  const std::uint64_t mean = sum / count;
  // For 32 values summing to 320, the mean is 10 and k is 3; 320 >> 3 = 40, less a loss of 16,
  // leaves 24, so the run costs 32 * 5 + 24 = 184 bits.
  const std::uint32_t k = mean == 0 ? 0 : static_cast<std::uint32_t>(std::bit_width(mean)) - 1;
  const std::uint64_t loss = k == 0 ? 0 : count / 2;
  const std::uint64_t quotients = (sum >> k) > loss ? (sum >> k) - loss : 0;
  return count * (2 + k) + quotients;
}

}  // namespace

RiceChoice ChooseFixedRice(const std::int32_t* residuals, std::uint32_t n, bool exhaustive) {
  if (exhaustive) return BestFixedRice(residuals, n, 0, kLargestFixedK);
  std::uint64_t sum = 0;
  for (std::uint32_t i = 0; i < n; ++i) sum += Magnitude(residuals[i]);
  return FixedRiceNearMean(residuals, n, sum);
}

RiceChoice RankRice(const std::int32_t* residuals, std::uint32_t n, std::uint64_t* adaptiveEstimate) {
  std::uint64_t bits = 1;
  std::uint64_t total = 0;
  for (std::uint32_t start = 0; start < n; start += kAdaptiveRun) {
    // The last run may be shorter but never empty, which RunBits needs because it divides by
    // count.
    const std::uint32_t count = n - start < kAdaptiveRun ? n - start : kAdaptiveRun;
    std::uint64_t sum = 0;
    for (std::uint32_t i = 0; i < count; ++i) sum += Magnitude(residuals[start + i]);
    bits += RunBits(sum, count);
    total += sum;
  }
  *adaptiveEstimate = bits;
  return FixedRiceNearMean(residuals, n, total);
}

std::uint64_t AdaptiveRiceBits(const std::int32_t* residuals, std::uint32_t n) {
  audio::AdaptiveRice rice;
  // The flag, plus a sign and a closing one for each residual; the loop adds the rest.
  std::uint64_t bits = 1 + 2 * static_cast<std::uint64_t>(n);
  for (std::uint32_t i = 0; i < n; ++i) {
    // The parameter is taken before the update, since a decoder knows only the earlier values at
    // this point. WriteResiduals keeps the same order.
    const std::uint32_t k = rice.Parameter();
    const std::uint32_t magnitude = Magnitude(residuals[i]);
    bits += k + (magnitude >> k);
    rice.Update(magnitude);
  }
  return bits;
}

void WriteResiduals(LzBitWriter& out, const std::int32_t* residuals, std::uint32_t n, const RiceChoice& choice) {
  out.PutBit(choice.adaptive ? 1 : 0);
  if (!choice.adaptive) {
    out.Put(choice.k, 4);
    for (std::uint32_t i = 0; i < n; ++i) PutResidual(out, residuals[i], choice.k);
    return;
  }
  // Starts from a fresh state, as AdaptiveRiceBits does, so the bits written match the bits
  // counted.
  audio::AdaptiveRice rice;
  for (std::uint32_t i = 0; i < n; ++i) {
    const std::uint32_t k = rice.Parameter();
    PutResidual(out, residuals[i], k);
    rice.Update(Magnitude(residuals[i]));
  }
}

}  // namespace lbx
