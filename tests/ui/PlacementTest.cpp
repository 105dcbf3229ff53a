// Where CenterWindow puts a window, and how far the progress bar reaches.
#include <gtest/gtest.h>

#include "ui/ProgressBar.h"
#include "ui/WindowPlacement.h"

namespace lbx {
namespace {

TEST(CenterWindow, CentredOverTheReferenceAndKeptOnTheScreen) {
  const ScreenRect screen{0, 0, 1024, 768};
  const struct {
    ScreenRect reference;
    ScreenRect window;
    ScreenPoint place;
  } cases[] = {
      // Over the desktop: (1024 - 354) / 2, (768 - 167) / 2 truncated.
      {screen, {3, 22, 357, 189}, {335, 300}},
      // Over a dialog; the window is larger, the difference is negative and
      // halved toward zero (-5 / 2 = -2).
      {{100, 100, 300, 200}, {0, 0, 205, 110}, {98, 95}},
      // Left of and above the screen: moved to 0.
      {{-300, -200, 100, 100}, {0, 0, 600, 500}, {0, 0}},
      // Beyond the right and bottom edges: moved back to the last position.
      {{900, 700, 1100, 800}, {0, 0, 300, 200}, {724, 568}},
      // Wider and taller than the screen: at 0.
      {screen, {0, 0, 1200, 900}, {0, 0}},
      // Exactly the screen's size: at 0 as well.
      {screen, {50, 50, 1074, 818}, {0, 0}},
  };
  for (const auto& c : cases) {
    const ScreenPoint place = CenteredPosition(c.reference, c.window, screen.right, screen.bottom);
    EXPECT_EQ(place.x, c.place.x) << c.window.right - c.window.left;
    EXPECT_EQ(place.y, c.place.y) << c.window.bottom - c.window.top;
  }
}

TEST(ProgressBarFill, MeasuredFromTheLeftBorderUpToTheInnerRightEdge) {
  // A frame of 2 pixels on a control 333 pixels wide: the inner right edge is 331.
  const struct {
    std::int32_t percent;
    std::int32_t right;
  } cases[] = {{0, 0}, {1, 3}, {50, 165}, {99, 327}, {100, 331}};
  for (const auto& c : cases) EXPECT_EQ(ProgressFillRight(c.percent, 331), c.right) << c.percent;
}

}  // namespace
}  // namespace lbx
