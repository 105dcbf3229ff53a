// One byte of the image filter's model: the four predictions from the decoded
// neighbours (left pixel, row above, above-left), the one the current mode
// takes, and the cost bookkeeping that picks the next mode. Shared by the
// decoder's ImageFilter and the packer's forward filter, which walk the same
// bytes in the same order and so must agree to the bit.
#pragma once

#include <cstdint>
#include <cstring>

#include "codecs/filters/ImageFilter.h"

namespace lbx {

struct ImagePredictions {
  std::uint8_t up;       // mode 1: the row above, or the left pixel in the first row
  std::uint8_t left;     // mode 2
  std::uint8_t average;  // mode 3: (up + left) / 2 once there is an above-left pixel
  std::uint8_t paeth;    // mode 4: the Paeth choice once there is an above-left pixel
};

namespace image_detail {

// The distance of a byte difference from 0 on the circle of 256.
inline std::uint32_t Magnitude(std::uint8_t b) { return b < 128 ? b : 256u - b; }

inline int Absolute(int value) { return value < 0 ? -value : value; }

// Signed 32-bit arithmetic of the format's 32-bit machine: wraps, never traps.
inline std::int32_t WrappingAdd(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

}  // namespace image_detail

// The Paeth choice of the PNG format among left, up and upleft.
inline std::uint8_t PaethChoice(std::uint8_t left, std::uint8_t up, std::uint8_t upLeft) {
  const int q = static_cast<int>(up) - upLeft + left;
  const int dl = image_detail::Absolute(q - left);
  const int du = image_detail::Absolute(q - up);
  const int dul = image_detail::Absolute(q - upLeft);
  if (dl <= du && dl <= dul) return left;
  return du <= dul ? up : upLeft;
}

// Predictions for byte i (3 or more) of a chunk whose decoded bytes are d.
// The stride is taken as unsigned, so a row above never lies ahead of the byte
// being decoded, whatever width a damaged header gives.
inline ImagePredictions PredictImageByte(const std::uint8_t* d, std::uint32_t i, std::int64_t stride) {
  ImagePredictions p;
  p.left = d[i - 3];
  p.up = p.left;
  p.average = p.left;
  p.paeth = p.left;
  const std::int64_t u = static_cast<std::int64_t>(i) - stride;
  if (u >= 0) {
    const std::uint8_t up = d[u];
    p.up = up;
    if (u > 2) {
      const std::uint8_t upLeft = d[u - 3];
      p.average = static_cast<std::uint8_t>((up + p.left) / 2);
      p.paeth = PaethChoice(p.left, up, upLeft);
    }
  }
  return p;
}

// The prediction the current mode adds to the stored residual (0 for mode 0).
inline std::uint8_t ImagePrediction(const ImageFilterState& state, const ImagePredictions& p) {
  switch (state.mode) {
    case 1: return p.up;
    case 2: return p.left;
    case 3: return p.average;
    case 4: return p.paeth;
    default: return 0;
  }
}

// Counts the decoded byte v against every predictor and, once the period is
// over, makes the cheapest predictor the mode.
inline void UpdateImageState(ImageFilterState& state, std::uint8_t v, const ImagePredictions& p) {
  using image_detail::Magnitude;
  state.costs[0] += Magnitude(v);
  state.costs[1] += Magnitude(static_cast<std::uint8_t>(v - p.up));
  state.costs[2] += Magnitude(static_cast<std::uint8_t>(v - p.left));
  state.costs[3] += Magnitude(static_cast<std::uint8_t>(v - p.average));
  state.costs[4] += Magnitude(static_cast<std::uint8_t>(v - p.paeth));
  if (state.period <= state.counter) {
    std::int32_t best = 0;
    for (std::int32_t m = 1; m < 5; ++m) {
      if (state.costs[m] < state.costs[best]) best = m;
    }
    if (best == state.mode && state.growth == 1) {
      const std::int32_t longer = image_detail::WrappingAdd(state.period, state.periodStep);
      state.period = longer < state.periodLimit ? longer : state.periodLimit;
    } else {
      state.period = state.periodStep;
    }
    state.mode = best;
    std::memset(state.costs, 0, sizeof(state.costs));
    state.counter = 0;
  }
  state.counter = image_detail::WrappingAdd(state.counter, 1);
}

}  // namespace lbx
