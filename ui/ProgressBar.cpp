/*
 * Turns a percentage into the progress text and bar width, widening percent to long to match the
 * "%ld" in both formats.
 */
#include "ui/ProgressBar.h"

#include "startup/BoundedText.h"

namespace lbx {

void FormatProgressText(char* out, std::uint32_t size, const char* name, std::int32_t percent) {
  const long value = percent;
  if (name != nullptr) {
    BoundedFormat(out, size, "%s (%ld %%)", name, value);
  } else {
    BoundedFormat(out, size, "%ld %%", value);
  }
}

std::int32_t ProgressFillRight(std::int32_t percent, std::int32_t innerRight) {
  // Multiplying before dividing keeps the precision: 42 with innerRight 250 gives 10500 / 100 =
  // 105.
  return percent * innerRight / 100;
}

}  // namespace lbx
