// The linear predictor of 16-bit sound frames with four 32-bit products per
// instruction (SSE4.1), for processors that have it: the same wrapped sums as
// LinearPrediction, so the samples are the same to the bit.
#pragma once

#include <cstdint>

namespace lbx {

// Whether PredictSse41 may run here.
bool CanPredictSse41();

// s[i] = prediction + r[i] for i = order to n - 1 (order 4 to 32, below n),
// the first `order` samples already in s.
void PredictSse41(const std::int32_t* coefficients, std::uint32_t order, std::uint32_t shift,
                  const std::int32_t* r, std::int32_t* s, std::uint32_t n);

}  // namespace lbx
