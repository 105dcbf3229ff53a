// The per-channel predictor of 8-bit sound: six fixed polynomial predictors
// over the last four output bytes; every 576 samples the channel switches to
// the one whose residuals took the fewest distinct values since the last
// switch (a cheap stand-in for the smallest entropy).
//
// Byte arithmetic is modulo 256. Modes 2, 3 and 5 add where a textbook
// polynomial predictor would subtract (2*x1 + x2, not 2*x1 - x2); the format
// was written that way and the residuals follow it.
#pragma once

#include <cstdint>

namespace lbx {

struct BytePredictor {
  static constexpr std::uint32_t kPredictors = 6;
  static constexpr std::uint32_t kChoicePeriod = 576;

  // Mode 0, nothing recorded, history and histograms 0.
  void Reset();

  // The output byte for residual u; records the residuals every predictor
  // would have had and, every kChoicePeriod samples, picks the mode for the
  // following samples.
  std::uint8_t Predict(std::uint32_t u) {
    std::uint32_t predictions[kPredictors];
    Predictions(predictions);
    const std::uint32_t out = (predictions[predictorMode] + u) & 0xFF;
    Record(out, predictions);
    return static_cast<std::uint8_t>(out);
  }

  // The encoder's side: the residual that Predict turns into out, with the
  // same state change.
  std::uint8_t Residual(std::uint32_t out) {
    std::uint32_t predictions[kPredictors];
    Predictions(predictions);
    const std::uint32_t u = (out - predictions[predictorMode]) & 0xFF;
    Record(out, predictions);
    return static_cast<std::uint8_t>(u);
  }

  std::uint32_t predictorMode;
  std::uint32_t recorded;  // samples recorded since the last choice
  std::uint8_t x1, x2, x3, x4;  // last output bytes, x1 the newest
  std::uint32_t histograms[kPredictors][256];
  std::uint32_t distinct[kPredictors];  // non-zero entries of each histogram

 private:
  void Predictions(std::uint32_t* predictions) const {
    const std::uint32_t a = x1;
    const std::uint32_t b = x2;
    const std::uint32_t c = x3;
    const std::uint32_t d = x4;
    predictions[0] = 0;
    predictions[1] = a;
    predictions[2] = 2 * a + b;
    predictions[3] = 3 * a + 3 * b - c;
    predictions[4] = static_cast<std::uint32_t>(
        (4 * static_cast<std::int32_t>(a) - 3 * static_cast<std::int32_t>(b) + static_cast<std::int32_t>(c)) >> 1);
    predictions[5] = 4 * a + 6 * b - 4 * c + d;
  }

  void Record(std::uint32_t out, const std::uint32_t* predictions) {
    x4 = x3;
    x3 = x2;
    x2 = x1;
    x1 = static_cast<std::uint8_t>(out);
    if (recorded >= kChoicePeriod) ChooseMode();
    for (std::uint32_t m = 0; m < kPredictors; ++m) {
      std::uint32_t& count = histograms[m][(out - predictions[m]) & 0xFF];
      distinct[m] += count == 0 ? 1 : 0;
      ++count;
    }
    ++recorded;
  }

  // The predictor with the fewest distinct residuals (the lowest among equals);
  // the histograms start again.
  void ChooseMode();
};

}  // namespace lbx
