// The inverse of the packer's image prediction for 3-byte pixels: each byte is
// predicted from its neighbours in the pixel to the left, the row above and the
// pixel above-left, and the packer stored only the difference. The predictor
// changes over time: every `period` samples the one with the smallest summed
// error wins, and a winner that keeps winning may keep it for longer.
#pragma once

#include <cstdint>

namespace lbx {

struct ImageFilterState {
  std::uint32_t costs[5];     // summed absolute error of each predictor since the last choice
  std::int32_t mode;          // 0 none, 1 up, 2 left, 3 average, 4 Paeth
  std::uint32_t stride;       // bytes per pixel row: width * 3
  std::int32_t periodStep;
  std::int32_t periodLimit;
  std::uint32_t growth;       // 1: a standing choice lengthens its period
  std::int32_t period;        // samples between choices
  std::int32_t counter;       // samples since the last choice

  void Reset(std::uint32_t width, std::int32_t step, std::int32_t limit, std::uint32_t growthFlag);
};

// Decodes count bytes of residuals from source into destination. The row above
// and the left pixel are read from destination and counted from its first byte,
// so each chunk starts a new picture; the predictor state carries on.
void ImageFilter(ImageFilterState& state, const std::uint8_t* source, std::uint8_t* destination,
                 std::uint32_t count);

}  // namespace lbx
