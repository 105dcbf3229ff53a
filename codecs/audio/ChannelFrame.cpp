// Fields, residual codes and prediction of one 16-bit frame channel.
//
// Why it is quick: a unary quotient is counted a whole look-ahead word at a
// time (count of leading zeros), so a long run costs one step per 32 bits, and
// each residual is at most three reads of the bit reader's 32-bit look-ahead.
#include "codecs/audio/ChannelFrame.h"

#include <bit>

#include "codecs/DamagedData.h"
#include "codecs/audio/AdaptiveRice.h"
#include "codecs/audio/LinearPredictionSse41.h"
#include "codecs/audio/OrderSelector.h"
#include "codecs/audio/SampleArithmetic.h"

namespace lbx {

namespace {

using audio::Magnitude;
using audio::ToSigned;
using audio::ToUnsigned;

// From this order on the vector products beat the scalar ones.
constexpr std::uint32_t kVectorOrder = 5;

// The zero bits before the next one bit, which is consumed. A quotient above
// limit would give a residual that does not fit 32 bits, which no sound stream
// holds; the limit also ends a run of zeros that would never stop, and so does
// the bit reader's report that the packed data have run out.
bool ReadQuotient(BitReader& bits, ResultCode* result, std::uint32_t limit, std::uint32_t* quotient) {
  std::uint64_t count = 0;
  for (;;) {
    const std::uint32_t window = bits.Peek();
    if (window != 0) {
      const std::uint32_t zeros = static_cast<std::uint32_t>(std::countl_zero(window));
      count += zeros;
      bits.Skip(zeros + 1);
      break;
    }
    count += 32;
    bits.Skip(32);
    if (DamagedIf(result, count > limit || *result != kResultOk)) return false;
  }
  if (DamagedIf(result, count > limit)) return false;
  *quotient = static_cast<std::uint32_t>(count);
  return true;
}

// One residual with Rice parameter k (0 to 26): sign, unary quotient, k bits.
// Most residuals fit the 32-bit look-ahead whole and take one Skip.
inline bool ReadResidual(BitReader& bits, ResultCode* result, std::uint32_t k, std::int32_t* value) {
  const std::uint32_t window = bits.Peek();
  const std::uint32_t afterSign = window << 1;
  if (afterSign != 0) {
    const std::uint32_t zeros = static_cast<std::uint32_t>(std::countl_zero(afterSign));
    const std::uint32_t length = zeros + 2 + k;
    if (length <= 32) {
      const std::uint32_t low =
          static_cast<std::uint32_t>((static_cast<std::uint64_t>(window) << length) >> 32) & ((1u << k) - 1);
      const std::uint32_t magnitude = (zeros << k) | low;
      *value = ToSigned((window >> 31) != 0 ? 0u - magnitude : magnitude);
      bits.Skip(length);
      return true;
    }
  }
  const std::uint32_t negative = bits.ReadFlag();
  std::uint32_t quotient;
  if (!ReadQuotient(bits, result, 0xFFFFFFFFu >> k, &quotient)) return false;
  const std::uint32_t magnitude = (quotient << k) | bits.ReadBits(k);
  *value = ToSigned(negative != 0 ? 0u - magnitude : magnitude);
  return true;
}

// n residuals with the fixed parameter k or the adaptive one. The loop keeps
// the bit position in a register and takes each residual from a 64-bit load
// of the buffer (57 bits or more past the position); a residual longer than
// that, and those near the refill point, go through the reader.
template <bool kAdaptive>
bool ReadResiduals(BitReader& bits, ResultCode* result, std::uint32_t k, std::int32_t* out, std::uint32_t n) {
  constexpr std::uint32_t kLoadedBits = 57;
  // Below this position a whole residual still ends within the word at
  // which the reader refills, so that SetBitPosition refills where Skip would.
  constexpr std::uint32_t kFastEnd = BitReader::kRefillIndex * 32 - kLoadedBits;
  audio::AdaptiveRice rice;
  std::uint32_t i = 0;
  while (i < n) {
    const std::uint8_t* bytes = bits.StreamBytes();
    std::uint32_t position = bits.BitPosition();
    for (; i < n && position < kFastEnd; ++i) {
      if (kAdaptive) k = rice.Parameter();
      const std::uint64_t window = BitReader::Load64(bytes + (position >> 3)) << (position & 7);
      const std::uint64_t afterSign = window << 1;
      const std::uint32_t zeros = afterSign != 0 ? static_cast<std::uint32_t>(std::countl_zero(afterSign)) : 64;
      const std::uint32_t length = zeros + 2 + k;
      if (length > kLoadedBits) break;
      // The low k bits (none for k = 0: the top bit of a right-shifted value is 0).
      const std::uint32_t low = static_cast<std::uint32_t>(((window << (zeros + 2)) >> 1) >> (63 - k));
      const std::uint32_t magnitude = (zeros << k) | low;
      out[i] = ToSigned((window >> 63) != 0 ? 0u - magnitude : magnitude);
      position += length;
      if (kAdaptive) rice.Update(magnitude);
    }
    bits.SetBitPosition(position);
    if (i == n) break;
    // A long code, or one near the refill point: through the reader.
    if (kAdaptive) k = rice.Parameter();
    if (!ReadResidual(bits, result, k, &out[i])) return false;
    if (kAdaptive) rice.Update(Magnitude(out[i]));
    ++i;
  }
  return true;
}

}  // namespace

bool ChannelFrame::Read(BitReader& bits, ResultCode* result, std::uint32_t n) {
  lpc = bits.ReadFlag();
  if (lpc != 0) {
    order = bits.ReadBits(5) + 1;
    coefficientBits = bits.ReadBits(6);
    // A sign bit and a magnitude of 1 to 32 bits.
    if (DamagedIf(result, coefficientBits < 2 || coefficientBits > 33)) return false;
    for (std::uint32_t j = 0; j < order; ++j) {
      const std::uint32_t negative = bits.ReadFlag();
      const std::uint32_t magnitude = bits.ReadBits(coefficientBits - 1);
      coefficients[j] = ToSigned(negative != 0 ? 0u - magnitude : magnitude);
    }
    shift = bits.ReadBits(4);
    preFilter = bits.ReadFlag();
  } else {
    fixedPredictor = bits.ReadBits(3);
  }
  adaptiveRice = bits.ReadFlag();

  if (adaptiveRice == 0) return ReadResiduals<false>(bits, result, bits.ReadBits(4), residuals, n);
  return ReadResiduals<true>(bits, result, 0, residuals, n);
}

void ChannelFrame::Reconstruct(std::uint32_t n) {
  std::int32_t* r = residuals;
  std::int32_t* s = samples;
  if (lpc != 0) {
    if (preFilter != 0) {
      std::int32_t previous = 0;  // the residual before its replacement
      for (std::uint32_t i = 0; i < n; ++i) {
        const std::int32_t current = r[i];
        r[i] = ToSigned(ToUnsigned(current) + audio::PreFilterShare(previous));
        previous = current;
      }
    }
    const std::uint32_t head = order < n ? order : n;
    for (std::uint32_t i = 0; i < head; ++i) s[i] = r[i];
    if (order >= kVectorOrder && CanPredictSse41()) {
      PredictSse41(coefficients, order, shift, r, s, n);
    } else {
      for (std::uint32_t i = order; i < n; ++i) {
        s[i] = ToSigned(audio::LinearPrediction(coefficients, order, s + i, shift) + ToUnsigned(r[i]));
      }
    }
    std::int32_t previous = 0;  // the sample before its replacement
    for (std::uint32_t i = 0; i < n; ++i) {
      const std::int32_t current = s[i];
      s[i] = ToSigned(ToUnsigned(current) + audio::PostFilterShare(previous));
      previous = current;
    }
    return;
  }

  // Fixed polynomial predictors; samples before the frame count as 0.
  std::uint32_t s1 = 0;
  std::uint32_t s2 = 0;
  std::uint32_t s3 = 0;
  switch (fixedPredictor) {
    case 0:
      for (std::uint32_t i = 0; i < n; ++i) s[i] = r[i];
      break;
    case 1:
      for (std::uint32_t i = 0; i < n; ++i) {
        s1 += ToUnsigned(r[i]);
        s[i] = ToSigned(s1);
      }
      break;
    case 2:
      for (std::uint32_t i = 0; i < n; ++i) {
        const std::uint32_t v = 2 * s1 - s2 + ToUnsigned(r[i]);
        s2 = s1;
        s1 = v;
        s[i] = ToSigned(v);
      }
      break;
    case 3:
      for (std::uint32_t i = 0; i < n; ++i) {
        const std::uint32_t v = 3 * s1 - 3 * s2 + s3 + ToUnsigned(r[i]);
        s3 = s2;
        s2 = s1;
        s1 = v;
        s[i] = ToSigned(v);
      }
      break;
    case 4: {
      audio::OrderSelector selector;
      for (std::uint32_t i = 0; i < n; ++i) {
        const std::uint32_t v = selector.Prediction() + ToUnsigned(r[i]);
        selector.Update(i, v);
        s[i] = ToSigned(v);
      }
      break;
    }
    default:
      // Predictors 5 to 7 leave the samples as they are.
      break;
  }
}

}  // namespace lbx
