// Where CenterWindow puts a window: centred over its reference window, kept
// on the screen. Plain arithmetic, so both builds test it.
#pragma once

#include <cstdint>

namespace lbx {

// Screen coordinates of a window, like the Win32 RECT.
struct ScreenRect {
  std::int32_t left;
  std::int32_t top;
  std::int32_t right;
  std::int32_t bottom;
};

struct ScreenPoint {
  std::int32_t x;
  std::int32_t y;
};

// The top left corner that centres window over reference (the differences of
// the sizes halved, truncating toward zero), moved back to the screen edge
// when it would start left of or above the screen, or end right of or below
// it; a window larger than the screen starts at 0.
ScreenPoint CenteredPosition(const ScreenRect& reference, const ScreenRect& window, std::int32_t screenWidth,
                             std::int32_t screenHeight);

}  // namespace lbx
