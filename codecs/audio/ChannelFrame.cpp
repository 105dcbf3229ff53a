// Fields, residual codes and prediction of one 16-bit frame channel.
//
// Why it is quick: a unary quotient is counted a whole look-ahead word at a
// time (count of leading zeros), so a long run costs one step per 32 bits, and
// each residual is at most three reads of the bit reader's 32-bit look-ahead.
#include "codecs/audio/ChannelFrame.h"

#include <bit>

#include "codecs/DamagedData.h"

namespace lbx {

namespace {

constexpr std::int32_t ToSigned(std::uint32_t value) { return static_cast<std::int32_t>(value); }
constexpr std::uint32_t ToUnsigned(std::int32_t value) { return static_cast<std::uint32_t>(value); }

// |value| of a 32-bit value in 32-bit arithmetic: the magnitude of -2^31 wraps
// to 2^31 as the format's own arithmetic does.
constexpr std::uint32_t Magnitude(std::int32_t value) {
  return value < 0 ? 0u - ToUnsigned(value) : ToUnsigned(value);
}

// The adaptive parameter's thresholds: 2^(j + 4) for j = 0 to 27, compared as
// signed values, so that the last one (2^31) is the smallest of all and the
// state, once there, stays.
constexpr std::uint32_t kLastRiceState = 27;
constexpr std::int32_t RiceThreshold(std::uint32_t j) { return ToSigned(1u << (j + 4)); }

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
bool ReadResidual(BitReader& bits, ResultCode* result, std::uint32_t k, std::int32_t* value) {
  const std::uint32_t negative = bits.ReadFlag();
  std::uint32_t quotient;
  if (!ReadQuotient(bits, result, 0xFFFFFFFFu >> k, &quotient)) return false;
  const std::uint32_t magnitude = (quotient << k) | bits.ReadBits(k);
  *value = ToSigned(negative != 0 ? 0u - magnitude : magnitude);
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

  if (adaptiveRice == 0) {
    const std::uint32_t k = bits.ReadBits(4);
    for (std::uint32_t i = 0; i < n; ++i) {
      if (!ReadResidual(bits, result, k, &residuals[i])) return false;
    }
    return true;
  }

  // The parameter k = j - 1 follows a running sum of the magnitudes (acc, about
  // 32 times their mean), one state step per value at most; states 0 and 1
  // have no remainder bits.
  std::int32_t acc = 16384;
  std::uint32_t j = 10;
  for (std::uint32_t i = 0; i < n; ++i) {
    const std::uint32_t k = j >= 2 ? j - 1 : 0;
    std::int32_t value;
    if (!ReadResidual(bits, result, k, &value)) return false;
    residuals[i] = value;
    acc = ToSigned(ToUnsigned(acc) + Magnitude(value) - ToUnsigned(acc >> 5));
    if (j > 0 && acc < RiceThreshold(j)) {
      --j;
    } else if (j < kLastRiceState && acc >= RiceThreshold(j + 1)) {
      ++j;
    }
  }
  return true;
}

void ChannelFrame::Reconstruct(std::uint32_t n) {
  std::int32_t* r = residuals;
  std::int32_t* s = samples;
  if (lpc != 0) {
    if (preFilter != 0) {
      std::int32_t previous = 0;  // the residual before its replacement
      for (std::uint32_t i = 0; i < n; ++i) {
        const std::int32_t current = r[i];
        r[i] = ToSigned(ToUnsigned(current) + ToUnsigned(previous >> 1));
        previous = current;
      }
    }
    const std::uint32_t head = order < n ? order : n;
    for (std::uint32_t i = 0; i < head; ++i) s[i] = r[i];
    for (std::uint32_t i = order; i < n; ++i) {
      std::uint32_t sum = 0;
      for (std::uint32_t j = 0; j < order; ++j) sum += ToUnsigned(coefficients[j]) * ToUnsigned(s[i - 1 - j]);
      s[i] = ToSigned(ToUnsigned(ToSigned(sum) >> shift) + ToUnsigned(r[i]));
    }
    std::int32_t previous = 0;  // the sample before its replacement
    for (std::uint32_t i = 0; i < n; ++i) {
      const std::int32_t current = s[i];
      s[i] = ToSigned(ToUnsigned(current) + ToUnsigned(ToSigned(3u * ToUnsigned(previous)) >> 2));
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
      // Orders 0, 1 and 2, chosen per sample by which one had the smallest
      // recent error: each cost is a sum over a ring of 16 decaying errors.
      // Ties go to the higher order.
      std::int32_t cost[3] = {0, 0, 0};
      std::int32_t ring[3][16] = {};
      std::uint32_t p = 0;  // previous sample
      std::uint32_t d = 0;  // previous first difference
      for (std::uint32_t i = 0; i < n; ++i) {
        std::uint32_t v;
        if (cost[0] < cost[1] && cost[0] < cost[2]) {
          v = ToUnsigned(r[i]);
        } else if (cost[1] < cost[2]) {
          v = p + ToUnsigned(r[i]);
        } else {
          v = p + d + ToUnsigned(r[i]);
        }
        const std::uint32_t e1 = v - p;
        const std::uint32_t errors[3] = {v, e1, e1 - d};
        d = e1;
        p = v;
        s[i] = ToSigned(v);
        const std::uint32_t k = i & 15;
        for (std::uint32_t t = 0; t < 3; ++t) {
          const std::uint32_t e = Magnitude(ToSigned(errors[t]));
          cost[t] = ToSigned(ToUnsigned(cost[t]) - ToUnsigned(ring[t][k]) + e);
          ring[t][k] = ToSigned(ToUnsigned(ring[t][k]) + e) >> 1;
        }
      }
      break;
    }
    default:
      // Predictors 5 to 7 leave the samples as they are.
      break;
  }
}

}  // namespace lbx
