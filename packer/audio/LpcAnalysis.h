// Linear-prediction analysis for the 16-bit frames of method 5: a window over
// the frame, its autocorrelation, Levinson-Durbin recursion for every order
// up to the largest, and the quantisation of a predictor to the integer
// coefficients and right shift that the decoder applies.
#pragma once

#include <cstdint>

namespace lbx {

inline constexpr std::uint32_t kLpcMaxOrder = 32;
inline constexpr std::uint32_t kLpcMaxShift = 15;  // the 4-bit shift field

// The analysis windows, in the order the levels add them.
enum class LpcWindow : std::uint32_t {
  Tukey50,       // flat middle, cosine tapers over a quarter at each end
  PartialStart,  // Tukey window over the first two thirds only
  PartialEnd,    // ... over the last two thirds
  Tukey10,       // short tapers
  Welch,         // parabola
  PartialMiddle, // Tukey window over the middle half
};
inline constexpr std::uint32_t kLpcWindowCount = 6;

// The real-valued predictors of orders 1 to maxOrder for one windowed signal.
struct LpcCandidates {
  std::uint32_t maxOrder = 0;  // 0 when the windowed signal is silent
  double coefficients[kLpcMaxOrder + 1][kLpcMaxOrder];  // [order][j]: weight of the sample j + 1 back
  double errors[kLpcMaxOrder + 1];                      // prediction error energy of each order, [0] the energy
};

// The n weights of a window.
void MakeLpcWindow(LpcWindow kind, std::uint32_t n, double* weights);

// Windows n samples (n at least maxOrder + 1, at most 4608) with the weights
// and fills the candidates.
void AnalyseLpc(const std::int32_t* samples, std::uint32_t n, const double* window, std::uint32_t maxOrder,
                LpcCandidates* out);

// Rounds the order weights to integers scaled by 2^shift (the rounding error
// carried into the next weight); false when a weight does not fit 31 bits.
// coefficientBits: sign plus the magnitude width of the largest (2 at least).
bool QuantiseLpc(const double* weights, std::uint32_t order, std::uint32_t shift, std::int32_t* coefficients,
                 std::uint32_t* coefficientBits);

}  // namespace lbx
