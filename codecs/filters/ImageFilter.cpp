// Per-pixel prediction of the image filter and its periodic choice of predictor.
//
// Why it is fast: the mode changes only when a period is over, every few
// thousand bytes in the packer's streams. So the chunk is cut into runs that
// end before the next choice, and each run goes through a loop made for its
// mode and for where it lies (the first row, where every predictor is the left
// pixel, or the rows below it): no switch per byte, the costs in registers,
// branch-free Paeth. The byte that makes a choice, the three bytes whose
// above-left pixel lies before the chunk, and pictures narrower than one pixel
// take the per-byte step of ImagePrediction.h, which is what the packer runs;
// the runs compute exactly the same values.
#include "codecs/filters/ImageFilter.h"

#include <cstring>

#include "codecs/filters/ImagePrediction.h"

namespace lbx {

namespace {

inline std::uint32_t Cost(std::uint32_t difference) {
  const int b = static_cast<std::int8_t>(static_cast<std::uint8_t>(difference));
  return static_cast<std::uint32_t>(b < 0 ? -b : b);
}

inline std::uint32_t BranchFreePaeth(std::uint32_t left, std::uint32_t up, std::uint32_t upLeft) {
  const int toLeft = static_cast<int>(up) - static_cast<int>(upLeft);    // |q - left|
  const int toUp = static_cast<int>(left) - static_cast<int>(upLeft);    // |q - up|
  const int dl = toLeft < 0 ? -toLeft : toLeft;
  const int du = toUp < 0 ? -toUp : toUp;
  const int sum = toLeft + toUp;                                         // |q - upLeft|
  const int dul = sum < 0 ? -sum : sum;
  const std::uint32_t upOrUpLeft = du <= dul ? up : upLeft;
  return (dl <= du && dl <= dul) ? left : upOrUpLeft;
}

// Bytes [i, end) of the first row: no row above, so every predictor is the
// left pixel and predictors 1 to 4 cost the same.
template <int kMode>
void FirstRowRun(const std::uint8_t* s, std::uint8_t* d, std::uint32_t i, std::uint32_t end, std::uint32_t* costs) {
  std::uint32_t c0 = costs[0];
  std::uint32_t cLeft = 0;
  for (; i < end; ++i) {
    const std::uint32_t left = d[i - 3];
    const std::uint32_t v = (kMode == 0 ? 0u : left) + s[i];
    d[i] = static_cast<std::uint8_t>(v);
    c0 += Cost(v);
    cLeft += Cost(v - left);
  }
  costs[0] = c0;
  for (int m = 1; m < 5; ++m) costs[m] += cLeft;
}

// Bytes [i, end) whose row above and above-left pixel both lie in the chunk.
// The three bytes before i and the three bytes above them travel in
// registers: the left neighbour of a byte is the value decoded three steps
// before, its above-left neighbour the "up" of three steps before, so each
// byte loads only its source and the byte above, and no step waits for a
// store of the step before to reach memory.
template <int kMode>
void InnerRun(const std::uint8_t* s, std::uint8_t* d, std::uint32_t i, std::uint32_t end, std::uint32_t stride,
              std::uint32_t* costs) {
  std::uint32_t c0 = costs[0], c1 = costs[1], c2 = costs[2], c3 = costs[3], c4 = costs[4];
  std::uint32_t left0 = d[i - 3], left1 = d[i - 2], left2 = d[i - 1];
  std::uint32_t above0 = d[i - stride - 3], above1 = d[i - stride - 2], above2 = d[i - stride - 1];
  for (; i < end; ++i) {
    const std::uint32_t left = left0;
    const std::uint32_t up = d[i - stride];
    const std::uint32_t upLeft = above0;
    const std::uint32_t average = (up + left) >> 1;
    const std::uint32_t paeth = BranchFreePaeth(left, up, upLeft);
    std::uint32_t prediction = 0;
    if constexpr (kMode == 1) prediction = up;
    if constexpr (kMode == 2) prediction = left;
    if constexpr (kMode == 3) prediction = average;
    if constexpr (kMode == 4) prediction = paeth;
    const std::uint32_t v = (prediction + s[i]) & 0xFF;
    d[i] = static_cast<std::uint8_t>(v);
    c0 += Cost(v);
    c1 += Cost(v - up);
    c2 += Cost(v - left);
    c3 += Cost(v - average);
    c4 += Cost(v - paeth);
    left0 = left1;
    left1 = left2;
    left2 = v;
    above0 = above1;
    above1 = above2;
    above2 = up;
  }
  costs[0] = c0;
  costs[1] = c1;
  costs[2] = c2;
  costs[3] = c3;
  costs[4] = c4;
}

template <int kMode>
void Run(bool firstRow, const std::uint8_t* s, std::uint8_t* d, std::uint32_t i, std::uint32_t end,
         std::uint32_t stride, std::uint32_t* costs) {
  if (firstRow) {
    FirstRowRun<kMode>(s, d, i, end, costs);
  } else {
    InnerRun<kMode>(s, d, i, end, stride, costs);
  }
}

void OneByte(ImageFilterState& state, const std::uint8_t* source, std::uint8_t* d, std::uint32_t i) {
  const ImagePredictions p = PredictImageByte(d, i, state.stride);
  d[i] = static_cast<std::uint8_t>(ImagePrediction(state, p) + source[i]);
  UpdateImageState(state, d[i], p);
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
  const std::uint32_t stride = state.stride;
  if (stride < 3) {
    // Narrower than a pixel (only from a damaged header): the row above is not
    // a pixel row, which the runs do not cover.
    for (std::uint32_t i = 3; i < count; ++i) OneByte(state, source, d, i);
    return;
  }

  // The first row ends at the stride; the three bytes after it have a row
  // above but no above-left pixel yet. Both may lie beyond the chunk.
  const std::uint32_t firstRowEnd = stride < count ? stride : count;
  const std::uint32_t innerStart = stride <= count - 3 ? stride + 3 : count;
  std::uint32_t i = 3;
  while (i < count) {
    if (state.period <= state.counter || (i >= firstRowEnd && i < innerStart)) {
      OneByte(state, source, d, i);
      ++i;
      continue;
    }
    // Bytes before the one that makes the next choice: the counter runs from
    // its value up to the period, which a run of this length cannot pass.
    const std::uint64_t untilChoice =
        static_cast<std::uint64_t>(static_cast<std::int64_t>(state.period) - state.counter);
    const bool firstRow = i < firstRowEnd;
    const std::uint32_t regionEnd = firstRow ? firstRowEnd : count;
    const std::uint32_t n = untilChoice < regionEnd - i ? static_cast<std::uint32_t>(untilChoice) : regionEnd - i;
    switch (state.mode) {
      case 0: Run<0>(firstRow, source, d, i, i + n, stride, state.costs); break;
      case 1: Run<1>(firstRow, source, d, i, i + n, stride, state.costs); break;
      case 2: Run<2>(firstRow, source, d, i, i + n, stride, state.costs); break;
      case 3: Run<3>(firstRow, source, d, i, i + n, stride, state.costs); break;
      default: Run<4>(firstRow, source, d, i, i + n, stride, state.costs); break;
    }
    state.counter += static_cast<std::int32_t>(n);
    i += n;
  }
}

}  // namespace lbx
