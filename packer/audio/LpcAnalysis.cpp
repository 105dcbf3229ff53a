// Windows, autocorrelation, Levinson-Durbin and quantisation.
#include "packer/audio/LpcAnalysis.h"

#include <bit>
#include <cmath>

#include "packer/audio/VectorKernels.h"

namespace lbx {

namespace {

// Prepares a frame for linear prediction and turns the result into integers. MakeLpcWindow fills
// the weights that AnalyseLpc multiplies into the samples before it autocorrelates them and runs
// the recursion. Each order is built from the one below, so a single run yields them all, and
// QuantiseLpc can then round any one row of weights. Nothing is kept between calls; the caller
// owns every buffer.
constexpr double kPi = 3.14159265358979323846;

// Tukey window with tapers of share p / 2 at each end over [begin, end) of n;
// zero outside.
void Tukey(double* w, std::uint32_t n, std::uint32_t begin, std::uint32_t end, double p) {
  for (std::uint32_t i = 0; i < n; ++i) w[i] = 0;
  const std::uint32_t length = end - begin;
  // Rounded down: p = 0.5 over 4608 samples gives tapers of 1152 each.
  const std::uint32_t taper = static_cast<std::uint32_t>(p / 2 * length);
  for (std::uint32_t i = 0; i < length; ++i) {
    double v = 1;
    // A taper of one sample would only zero the end sample, so it is left flat.
    if (taper > 1 && i < taper) {
      v = 0.5 - 0.5 * std::cos(kPi * i / taper);
    } else if (taper > 1 && i >= length - taper) {
      // The index is mirrored, so the last weight is 0 just as the first is.
      v = 0.5 - 0.5 * std::cos(kPi * (length - 1 - i) / taper);
    }
    w[begin + i] = v;
  }
}

}  // namespace

void MakeLpcWindow(LpcWindow kind, std::uint32_t n, double* w) {
  switch (kind) {
    case LpcWindow::Tukey50:
      Tukey(w, n, 0, n, 0.5);
      break;
    case LpcWindow::PartialStart:
      Tukey(w, n, 0, n * 2 / 3, 0.3);
      break;
    case LpcWindow::PartialEnd:
      Tukey(w, n, n / 3, n, 0.3);
      break;
    case LpcWindow::Tukey10:
      Tukey(w, n, 0, n, 0.1);
      break;
    case LpcWindow::Welch:
      for (std::uint32_t i = 0; i < n; ++i) {
        // x stays strictly inside (-1, 1), so the end weights remain above zero: n = 3 gives 0.75,
        // 1, 0.75. The 2.0 keeps the subtraction out of unsigned arithmetic, where it would wrap.
        const double x = (2.0 * i - (n - 1)) / (n + 1);
        w[i] = 1 - x * x;
      }
      break;
    case LpcWindow::PartialMiddle:
      Tukey(w, n, n / 4, n - n / 4, 0.3);
      break;
  }
}

void AnalyseLpc(const std::int32_t* samples, std::uint32_t n, const double* window, std::uint32_t maxOrder,
                LpcCandidates* out) {
  double x[4608];
  for (std::uint32_t i = 0; i < n; ++i) x[i] = samples[i] * window[i];

  double r[kLpcMaxOrder + 1];
  Autocorrelate(x, n, maxOrder, r);
  out->maxOrder = 0;
  out->errors[0] = r[0];
  // Written as a negation so that a NaN energy also leaves with maxOrder 0.
  if (!(r[0] > 0)) return;
  // A touch of white noise keeps the recursion stable on tones.
  r[0] *= 1.0 + 1e-9;

  double a[kLpcMaxOrder] = {};
  double error = r[0];
  for (std::uint32_t m = 0; m < maxOrder; ++m) {
    // What the present weights leave unexplained at lag m + 1. With r = 1, 0.5, 0.25 (noise
    // aside), the first k is 0.5 and the error 0.75; then acc = 0.25 - 0.5 * 0.5 = 0, so order 2
    // gains nothing.
    double acc = r[m + 1];
    for (std::uint32_t j = 0; j < m; ++j) acc -= a[j] * r[m - j];
    const double k = acc / error;
    // A separate row, because each new weight needs two old ones, a[j] and its mirror.
    double next[kLpcMaxOrder];
    for (std::uint32_t j = 0; j < m; ++j) next[j] = a[j] - k * a[m - 1 - j];
    next[m] = k;
    for (std::uint32_t j = 0; j <= m; ++j) a[j] = next[j];
    error *= 1 - k * k;
    // Leaves before storing, so rows above out->maxOrder hold no result and must not be read.
    if (!(error > 0)) break;
    for (std::uint32_t j = 0; j <= m; ++j) out->coefficients[m + 1][j] = a[j];
    out->errors[m + 1] = error;
    out->maxOrder = m + 1;
  }
}

bool QuantiseLpc(const double* weights, std::uint32_t order, std::uint32_t shift, std::int32_t* coefficients,
                 std::uint32_t* coefficientBits) {
  const double scale = static_cast<double>(1u << shift);
  double carried = 0;
  std::uint32_t largest = 1;
  for (std::uint32_t j = 0; j < order; ++j) {
    // Weights 0.3 and 0.3 at shift 1: 0.6 rounds to 1 and carries -0.4, so the second becomes 0.2
    // and rounds to 0.
    const double v = weights[j] * scale + carried;
    const double q = std::nearbyint(v);
    // The limit is 2^30, which keeps the casts below in range; the negation also refuses NaN. On
    // failure the earlier coefficients are already overwritten.
    if (!(std::fabs(q) < 1073741824.0)) return false;
    carried = v - q;
    coefficients[j] = static_cast<std::int32_t>(q);
    const std::uint32_t magnitude = static_cast<std::uint32_t>(std::fabs(q));
    if (magnitude > largest) largest = magnitude;
  }
  *coefficientBits = 1 + static_cast<std::uint32_t>(std::bit_width(largest));
  return true;
}

}  // namespace lbx
