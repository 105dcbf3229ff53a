// Fixed predictor 4 of 16-bit sound frames: per sample one of the polynomial
// predictors of order 0, 1 and 2, whichever had the smallest recent error.
// Each cost is a sum over a ring of 16 decaying errors; ties go to the higher
// order. The decoder and the encoder step the same state over the samples.
#pragma once

#include <cstdint>

#include "codecs/audio/SampleArithmetic.h"

namespace lbx::audio {

struct OrderSelector {
  // The prediction for the next sample (before its residual is added).
  // Without branches: which order wins is as good as random from sample to
  // sample.
  std::uint32_t Prediction() const {
    const std::uint32_t orderZero =
        0u - (static_cast<std::uint32_t>(cost[0] < cost[1]) & static_cast<std::uint32_t>(cost[0] < cost[2]));
    const std::uint32_t orderOne = 0u - static_cast<std::uint32_t>(cost[1] < cost[2]);
    return ~orderZero & (p + (~orderOne & d));
  }

  // Takes sample i (its position picks the ring slot).
  void Update(std::uint32_t i, std::uint32_t v) {
    const std::uint32_t e1 = v - p;
    const std::uint32_t errors[3] = {v, e1, e1 - d};
    d = e1;
    p = v;
    const std::uint32_t k = i & 15;
    for (std::uint32_t t = 0; t < 3; ++t) {
      const std::uint32_t e = Magnitude(ToSigned(errors[t]));
      cost[t] = ToSigned(ToUnsigned(cost[t]) - ToUnsigned(ring[t][k]) + e);
      ring[t][k] = ToSigned(ToUnsigned(ring[t][k]) + e) >> 1;
    }
  }

  std::int32_t cost[3] = {0, 0, 0};
  std::int32_t ring[3][16] = {};
  std::uint32_t p = 0;  // previous sample
  std::uint32_t d = 0;  // previous first difference
};

}  // namespace lbx::audio
