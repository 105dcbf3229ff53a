// Reset and mode choice of the 8-bit sound predictor.
#include "codecs/audio/BytePredictor.h"

#include <cstring>

namespace lbx {

void BytePredictor::Reset() {
  predictorMode = 0;
  recorded = 0;
  x1 = x2 = x3 = x4 = 0;
  std::memset(histograms, 0, sizeof histograms);
  std::memset(distinct, 0, sizeof distinct);
}

void BytePredictor::ChooseMode() {
  std::uint32_t best = 0;
  for (std::uint32_t m = 1; m < kPredictors; ++m) {
    if (distinct[m] < distinct[best]) best = m;
  }
  predictorMode = best;
  // Predict calls this before recording its current sample, so that sample, the 577th after a
  // reset, was output under the old mode yet is the first counted in the cleared histograms.
  std::memset(histograms, 0, sizeof histograms);
  std::memset(distinct, 0, sizeof distinct);
  recorded = 0;
}

}  // namespace lbx
