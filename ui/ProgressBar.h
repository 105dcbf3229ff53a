// The progress bar of the main dialog: what it shows and how far its bar
// reaches. The Windows control paints these; the Linux terminal writes the
// same text as its progress line.
#pragma once

#include <cstdint>

#include "startup/PathHelpers.h"

namespace lbx {

inline constexpr std::uint32_t kProgressTextSize = kPathSize;

// The text over the bar: "name (42 %)", or "42 %" when no name is given (a
// null name; an empty one still gives the bracketed form, " (42 %)").
void FormatProgressText(char* out, std::uint32_t size, const char* name, std::int32_t percent);

// The right edge of the bar's filled part inside a frame whose inner right
// edge is innerRight: percent x innerRight / 100 in signed 32-bit arithmetic,
// truncating. The bar is measured from the control's left border, so 100 %
// reaches innerRight exactly and 0 % fills nothing.
std::int32_t ProgressFillRight(std::int32_t percent, std::int32_t innerRight);

// Shows a progress report: percent of the current entry and its name. On
// Windows this is the update message to control 1050 of the main dialog
// (nothing without one); on Linux the terminal's progress line.
void ShowProgress(std::uint32_t percent, const char* name);

}  // namespace lbx
