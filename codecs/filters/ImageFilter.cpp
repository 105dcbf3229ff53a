// Per-pixel prediction of the image filter and its periodic choice of predictor.
#include "codecs/filters/ImageFilter.h"

#include <cstring>

#include "codecs/filters/ImagePrediction.h"

namespace lbx {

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
  const std::int64_t stride = state.stride;
  for (std::uint32_t i = 3; i < count; ++i) {
    const ImagePredictions p = PredictImageByte(d, i, stride);
    d[i] = static_cast<std::uint8_t>(ImagePrediction(state, p) + source[i]);
    UpdateImageState(state, d[i], p);
  }
}

}  // namespace lbx
