// The 32-bit wrap-around arithmetic of 16-bit sound frames, shared by the
// decoder and the encoder so that both compute every prediction alike.
//
// Values are signed 32-bit, but sums and products are taken on unsigned
// values: damaged coefficients must not reach signed overflow, and the format
// defines the wrapped results.
#pragma once

#include <cstdint>

namespace lbx::audio {

constexpr std::int32_t ToSigned(std::uint32_t value) { return static_cast<std::int32_t>(value); }
constexpr std::uint32_t ToUnsigned(std::int32_t value) { return static_cast<std::uint32_t>(value); }

// |value| in 32-bit arithmetic: the magnitude of -2^31 wraps to 2^31.
constexpr std::uint32_t Magnitude(std::int32_t value) {
  return value < 0 ? 0u - ToUnsigned(value) : ToUnsigned(value);
}

// What the linear predictor adds to the residual: the wrapped sum of
// coefficients[j] * history[-1 - j], arithmetically shifted right. Four
// products a step in two sums: fewer loop steps, and the adds of one sum need
// not wait on the other's.
inline std::uint32_t LinearPrediction(const std::int32_t* coefficients, std::uint32_t order,
                                      const std::int32_t* history, std::uint32_t shift) {
  const std::int32_t* h = history - 1;
  std::uint32_t even = 0;
  std::uint32_t odd = 0;
  std::uint32_t j = 0;
  for (; j + 4 <= order; j += 4) {
    even += ToUnsigned(coefficients[j]) * ToUnsigned(*(h - j)) +
            ToUnsigned(coefficients[j + 2]) * ToUnsigned(*(h - j - 2));
    odd += ToUnsigned(coefficients[j + 1]) * ToUnsigned(*(h - j - 1)) +
           ToUnsigned(coefficients[j + 3]) * ToUnsigned(*(h - j - 3));
  }
  for (; j < order; ++j) even += ToUnsigned(coefficients[j]) * ToUnsigned(*(h - j));
  return ToUnsigned(ToSigned(even + odd) >> shift);
}

// The fixed post-filter of linear-predicted samples adds this share of the
// sample before (as the predictor produced it).
constexpr std::uint32_t PostFilterShare(std::int32_t previous) {
  return ToUnsigned(ToSigned(3u * ToUnsigned(previous)) >> 2);
}

// The optional pre-filter of linear-predicted residuals adds half the
// residual before (as it was coded).
constexpr std::uint32_t PreFilterShare(std::int32_t previous) { return ToUnsigned(previous >> 1); }

}  // namespace lbx::audio
