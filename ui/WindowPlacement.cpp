/*
 * Centres a window over a reference rectangle, treating the horizontal and vertical axes alike and
 * independently.
 */
#include "ui/WindowPlacement.h"

namespace lbx {

namespace {

// One axis: centre, then keep within [0, screen - size].
std::int32_t PlaceOnAxis(std::int32_t referenceStart, std::int32_t referenceSize, std::int32_t size,
                         std::int32_t screen) {
  // Start 900, reference 200 and size 300 give 850; on a screen of 1000, last is 700, so the
  // result is 700.
  std::int32_t position = referenceStart + (referenceSize - size) / 2;
  const std::int32_t last = screen - size;
  // The smaller of the two is negative also when the window exceeds the screen, so 0 wins over a
  // negative last.
  if ((position < last ? position : last) < 0) {
    position = 0;
  } else if (position > last) {
    position = last;
  }
  return position;
}

}  // namespace

ScreenPoint CenteredPosition(const ScreenRect& reference, const ScreenRect& window, std::int32_t screenWidth,
                             std::int32_t screenHeight) {
  const std::int32_t width = window.right - window.left;
  const std::int32_t height = window.bottom - window.top;
  return ScreenPoint{PlaceOnAxis(reference.left, reference.right - reference.left, width, screenWidth),
                     PlaceOnAxis(reference.top, reference.bottom - reference.top, height, screenHeight)};
}

}  // namespace lbx
