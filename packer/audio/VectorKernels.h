// The sound encoder's widest loops, built twice: for the baseline processor
// and for AVX2, chosen at run time. Both builds do the same operations in the
// same order (no fused multiply-adds), so the packed bytes do not depend on
// the machine.
#pragma once

#include <cstdint>

namespace lbx {

// r[lag] = sum over i of x[i] * x[i - lag] for lag 0 to maxLag (i from lag to n - 1).
void Autocorrelate(const double* x, std::uint32_t n, std::uint32_t maxLag, double* r);

// The linear predictor's residuals of t: the first `order` are t itself, then
// t[i] minus the wrapped 32-bit sum of coefficients[j] * t[i - 1 - j] shifted
// right, as the decoder predicts. Reads up to 63 values past t[n - 1].
void LinearResiduals(const std::int32_t* t, std::uint32_t n, const std::int32_t* coefficients, std::uint32_t order,
                     std::uint32_t shift, std::int32_t* r);

inline constexpr std::uint32_t kResidualReadPast = 64;

// Schur's recursion for many autocorrelations side by side: forward and
// backward hold lag i of lane l at [i * stride + l] (both start as the
// correlations, and are used up). errors[p * stride + l] becomes the error
// energy after order p (p = 0 to order). A lane whose recursion fails (a
// reflection outside (-1, 1), or no energy) keeps its last error. scratch
// holds 2 * lanes values.
void SchurErrors(double* forward, double* backward, std::uint32_t lanes, std::uint32_t stride, std::uint32_t order,
                 double* errors, double* scratch);

}  // namespace lbx
