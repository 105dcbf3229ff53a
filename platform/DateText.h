// Dates and times as text for the user: the user's long date format and time
// format on Windows (GetDateFormatA, GetTimeFormatA); on Linux the ISO forms
// "2024-05-31" and "14:05:09" (or "14:05" without seconds), the same on every
// machine.
#pragma once

#include <cstdint>

#include "platform/Time.h"

namespace lbx::platform {

// Both write a terminated text into out (cut to size) and return its length,
// or 0 (and an empty out) when the date cannot be formatted.
std::uint32_t FormatLongDate(const SystemTime& time, char* out, std::uint32_t size);
std::uint32_t FormatTimeOfDay(const SystemTime& time, bool withSeconds, char* out, std::uint32_t size);

}  // namespace lbx::platform
