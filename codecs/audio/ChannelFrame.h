// One channel of a 16-bit sound frame: how its residuals were coded and how
// its samples are predicted from them.
//
// A frame channel is either a linear predictor with transmitted coefficients
// (order 1 to 32, a right shift, an optional first-order pre-filter on the
// residuals and a fixed post-filter on the samples) or one of the fixed
// polynomial predictors of order 0 to 3, or an adaptive choice among orders 0
// to 2. The residuals are Golomb-Rice codes with one parameter for the frame
// or with a parameter that follows the running mean of the magnitudes.
//
// All sample arithmetic is 32-bit with wrap-around, done on unsigned values so
// that damaged coefficients cannot reach signed overflow.
#pragma once

#include <cstdint>

#include "codecs/BitReader.h"
#include "startup/ResultCode.h"

namespace lbx {

struct ChannelFrame {
  static constexpr std::uint32_t kMaxSamples = 4608;
  static constexpr std::uint32_t kMaxOrder = 32;

  // Reads the channel's fields and n residuals (n = 1 to kMaxSamples). False
  // when the stream is damaged; the result then holds 28080.
  bool Read(BitReader& bits, ResultCode* result, std::uint32_t n);
  // Turns the n residuals read last into samples.
  void Reconstruct(std::uint32_t n);

  std::uint32_t lpc;
  std::uint32_t order;
  std::uint32_t coefficientBits;
  std::uint32_t shift;
  std::uint32_t preFilter;
  std::uint32_t fixedPredictor;
  std::uint32_t adaptiveRice;
  std::int32_t coefficients[kMaxOrder];
  std::int32_t residuals[kMaxSamples];
  // Predictors 5 to 7 leave these as the previous frame left them.
  std::int32_t samples[kMaxSamples];
};

}  // namespace lbx
