// Per-pixel prediction of the image filter and its periodic choice of predictor.
#include "codecs/filters/ImageFilter.h"

#include <cstring>

namespace lbx {

namespace {

// The distance of a byte difference from 0 on the circle of 256.
std::uint32_t Magnitude(std::uint8_t b) { return b < 128 ? b : 256u - b; }

int Absolute(int value) { return value < 0 ? -value : value; }

// The Paeth choice of the PNG format among left, up and upleft.
std::uint8_t Paeth(std::uint8_t left, std::uint8_t up, std::uint8_t upLeft) {
  int q = static_cast<int>(up) - upLeft + left;
  int dl = Absolute(q - left);
  int du = Absolute(q - up);
  int dul = Absolute(q - upLeft);
  if (dl <= du && dl <= dul) return left;
  return du <= dul ? up : upLeft;
}

// Signed 32-bit arithmetic of the format's 32-bit machine: wraps, never traps.
std::int32_t WrappingAdd(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

}  // namespace

void ImageFilterState::Reset(std::uint32_t width, std::int32_t step, std::int32_t limit, std::uint32_t growthFlag) {
  std::memset(costs, 0, sizeof(costs));
  mode = 0;
  stride = width * 3;
  periodStep = step;
  periodLimit = limit;
  growth = growthFlag;
  period = step;
  counter = 0;
}

void ImageFilter(ImageFilterState& state, const std::uint8_t* source, std::uint8_t* destination,
                 std::uint32_t count) {
  std::uint8_t* d = destination;
  std::uint32_t head = count < 3 ? count : 3;
  std::memcpy(d, source, head);
  // The stride is taken as unsigned, so a row above never lies ahead of the
  // byte being decoded, whatever width a damaged header gives.
  const std::int64_t stride = state.stride;
  for (std::uint32_t i = 3; i < count; ++i) {
    const std::uint8_t left = d[i - 3];
    const std::int64_t u = static_cast<std::int64_t>(i) - stride;
    std::uint8_t p1 = left;
    std::uint8_t p3 = left;
    std::uint8_t p4 = left;
    if (u >= 0) {
      const std::uint8_t up = d[u];
      p1 = up;
      if (u > 2) {
        const std::uint8_t upLeft = d[u - 3];
        p3 = static_cast<std::uint8_t>((up + left) / 2);
        p4 = Paeth(left, up, upLeft);
      }
    }
    std::uint8_t prediction = 0;
    switch (state.mode) {
      case 1: prediction = p1; break;
      case 2: prediction = left; break;
      case 3: prediction = p3; break;
      case 4: prediction = p4; break;
      default: break;
    }
    const std::uint8_t v = static_cast<std::uint8_t>(prediction + source[i]);
    d[i] = v;

    state.costs[0] += Magnitude(v);
    state.costs[1] += Magnitude(static_cast<std::uint8_t>(v - p1));
    state.costs[2] += Magnitude(static_cast<std::uint8_t>(v - left));
    state.costs[3] += Magnitude(static_cast<std::uint8_t>(v - p3));
    state.costs[4] += Magnitude(static_cast<std::uint8_t>(v - p4));

    if (state.period <= state.counter) {
      std::int32_t best = 0;
      for (std::int32_t m = 1; m < 5; ++m) {
        if (state.costs[m] < state.costs[best]) best = m;
      }
      if (best == state.mode && state.growth == 1) {
        std::int32_t longer = WrappingAdd(state.period, state.periodStep);
        state.period = longer < state.periodLimit ? longer : state.periodLimit;
      } else {
        state.period = state.periodStep;
      }
      state.mode = best;
      std::memset(state.costs, 0, sizeof(state.costs));
      state.counter = 0;
    }
    state.counter = WrappingAdd(state.counter, 1);
  }
}

}  // namespace lbx
