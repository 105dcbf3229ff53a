// Golomb-Rice coding of a channel frame's residuals, both ways the decoder
// reads them: one parameter k (0 to 15, sent in 4 bits) for the whole frame,
// or the adaptive parameter that follows the running mean of the magnitudes
// (codecs/audio/AdaptiveRice.h). A value is a sign bit, the quotient
// |value| >> k in unary (zeros ended by a one) and the low k bits.
//
// The choice is made by exact bit counts, so the one taken is the one that
// codes smallest.
#pragma once

#include <cstdint>

#include "packer/lz/LzBitWriter.h"

namespace lbx {

struct RiceChoice {
  bool adaptive = false;
  std::uint32_t k = 0;      // the fixed parameter
  std::uint64_t bits = 0;   // everything from the adaptive flag to the last residual
};

// The best fixed parameter for n residuals and its exact bits; exhaustive
// tries every parameter instead of the three around the mean's.
RiceChoice ChooseFixedRice(const std::int32_t* residuals, std::uint32_t n, bool exhaustive);

// The exact bits of the adaptive code (flag included).
std::uint64_t AdaptiveRiceBits(const std::int32_t* residuals, std::uint32_t n);

// The best fixed parameter among the three near the mean's, with its exact
// bits, and about the bits of the adaptive code without its serial walk (the
// best fixed parameter of every run of 32 values, from the run's magnitude
// sum), in one pass less than the two apart.
RiceChoice RankRice(const std::int32_t* residuals, std::uint32_t n, std::uint64_t* adaptiveEstimate);

// The adaptive flag, the parameter if fixed, and the n residuals.
void WriteResiduals(LzBitWriter& out, const std::int32_t* residuals, std::uint32_t n, const RiceChoice& choice);

}  // namespace lbx
