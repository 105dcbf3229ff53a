// Dates and times on Linux in ISO form, independent of the locale, so that a
// terminal shows the same text on every machine.
#include "platform/DateText.h"

#include <cstdio>

namespace lbx::platform {

namespace {

std::uint32_t Finish(int written, char* out, std::uint32_t size) {
  if (written < 0) {
    out[0] = '\0';
    return 0;
  }
  return static_cast<std::uint32_t>(written) < size ? static_cast<std::uint32_t>(written) : size - 1;
}

}  // namespace

std::uint32_t FormatLongDate(const SystemTime& time, char* out, std::uint32_t size) {
  if (size == 0) return 0;
  return Finish(std::snprintf(out, size, "%04u-%02u-%02u", static_cast<unsigned>(time.year),
                              static_cast<unsigned>(time.month), static_cast<unsigned>(time.day)),
                out, size);
}

std::uint32_t FormatTimeOfDay(const SystemTime& time, bool withSeconds, char* out, std::uint32_t size) {
  if (size == 0) return 0;
  const int written =
      withSeconds ? std::snprintf(out, size, "%02u:%02u:%02u", static_cast<unsigned>(time.hour),
                                  static_cast<unsigned>(time.minute), static_cast<unsigned>(time.second))
                  : std::snprintf(out, size, "%02u:%02u", static_cast<unsigned>(time.hour),
                                  static_cast<unsigned>(time.minute));
  return Finish(written, out, size);
}

}  // namespace lbx::platform
