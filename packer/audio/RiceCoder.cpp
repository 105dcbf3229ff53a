// Bit counts and writing of Rice-coded residuals.
#include "packer/audio/RiceCoder.h"

#include <bit>

#include "codecs/audio/AdaptiveRice.h"
#include "codecs/audio/SampleArithmetic.h"

namespace lbx {

namespace {

constexpr std::uint32_t kLargestFixedK = 15;

using audio::Magnitude;

std::uint64_t FixedBits(const std::int32_t* residuals, std::uint32_t n, std::uint32_t k) {
  std::uint64_t quotients = 0;
  for (std::uint32_t i = 0; i < n; ++i) quotients += Magnitude(residuals[i]) >> k;
  return 1 + 4 + static_cast<std::uint64_t>(n) * (2 + k) + quotients;
}

std::uint64_t AdaptiveBits(const std::int32_t* residuals, std::uint32_t n) {
  audio::AdaptiveRice rice;
  std::uint64_t bits = 1;
  for (std::uint32_t i = 0; i < n; ++i) {
    const std::uint32_t k = rice.Parameter();
    const std::uint32_t magnitude = Magnitude(residuals[i]);
    bits += 2 + k + (magnitude >> k);
    rice.Update(magnitude);
  }
  return bits;
}

void PutResidual(LzBitWriter& out, std::int32_t value, std::uint32_t k) {
  const std::uint32_t magnitude = Magnitude(value);
  out.PutBit(value < 0 ? 1 : 0);
  std::uint32_t quotient = magnitude >> k;
  while (quotient >= 32) {
    out.Put(0, 32);
    quotient -= 32;
  }
  out.Put(1, quotient + 1);
  if (k != 0) out.Put(magnitude & ((1u << k) - 1), k);
}

}  // namespace

RiceChoice ChooseRice(const std::int32_t* residuals, std::uint32_t n, bool exhaustive) {
  RiceChoice best;
  best.adaptive = true;
  best.bits = AdaptiveBits(residuals, n);
  std::uint32_t low = 0;
  std::uint32_t high = kLargestFixedK;
  if (!exhaustive) {
    // The best fixed parameter sits near log2 of the mean magnitude.
    std::uint64_t sum = 0;
    for (std::uint32_t i = 0; i < n; ++i) sum += Magnitude(residuals[i]);
    const std::uint64_t mean = n == 0 ? 0 : sum / n;
    const std::uint32_t guess = mean == 0 ? 0 : static_cast<std::uint32_t>(std::bit_width(mean)) - 1;
    low = guess == 0 ? 0 : guess - 1;
    high = guess + 1 < kLargestFixedK ? guess + 1 : kLargestFixedK;
    if (low > high) low = high;
  }
  for (std::uint32_t k = low; k <= high; ++k) {
    const std::uint64_t bits = FixedBits(residuals, n, k);
    if (bits < best.bits) {
      best.adaptive = false;
      best.k = k;
      best.bits = bits;
    }
  }
  return best;
}

void WriteResiduals(LzBitWriter& out, const std::int32_t* residuals, std::uint32_t n, const RiceChoice& choice) {
  out.PutBit(choice.adaptive ? 1 : 0);
  if (!choice.adaptive) {
    out.Put(choice.k, 4);
    for (std::uint32_t i = 0; i < n; ++i) PutResidual(out, residuals[i], choice.k);
    return;
  }
  audio::AdaptiveRice rice;
  for (std::uint32_t i = 0; i < n; ++i) {
    const std::uint32_t k = rice.Parameter();
    PutResidual(out, residuals[i], k);
    rice.Update(Magnitude(residuals[i]));
  }
}

}  // namespace lbx
