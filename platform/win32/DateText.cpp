// Dates and times in the user's formats: kernel32's locale formatting.
#include "platform/DateText.h"

#include "platform/win32/Win32Api.h"

namespace lbx::platform {

namespace {

// All eight members are assigned one by one, so the uninitialised result leaves no field with a
// stray value.
SYSTEMTIME ToSystemTime(const SystemTime& time) {
  SYSTEMTIME out;
  out.wYear = time.year;
  out.wMonth = time.month;
  out.wDayOfWeek = time.dayOfWeek;
  out.wDay = time.day;
  out.wHour = time.hour;
  out.wMinute = time.minute;
  out.wSecond = time.second;
  out.wMilliseconds = time.milliseconds;
  return out;
}

// The calls return the count with the terminator, 0 on failure.
std::uint32_t Finish(int written, char* out, std::uint32_t size) {
  // A count of 11 from the system means ten characters and the terminator, so 10 is returned. A
  // failure leaves an empty string, so the caller can print the buffer without looking at the
  // result.
  if (written <= 0) {
    if (size != 0) out[0] = '\0';
    return 0;
  }
  return static_cast<std::uint32_t>(written - 1);
}

}  // namespace

std::uint32_t FormatLongDate(const SystemTime& time, char* out, std::uint32_t size) {
  // A zero size has to stop here: the system would take it as a request for the needed length,
  // write nothing, and Finish would report that length as text.
  if (size == 0) return 0;
  const SYSTEMTIME system = ToSystemTime(time);
  return Finish(::GetDateFormatA(LOCALE_USER_DEFAULT, DATE_LONGDATE, &system, nullptr, out, static_cast<int>(size)),
                out, size);
}

std::uint32_t FormatTimeOfDay(const SystemTime& time, bool withSeconds, char* out, std::uint32_t size) {
  if (size == 0) return 0;
  const SYSTEMTIME system = ToSystemTime(time);
  return Finish(::GetTimeFormatA(LOCALE_USER_DEFAULT, withSeconds ? 0 : TIME_NOSECONDS, &system, nullptr, out,
                                 static_cast<int>(size)),
                out, size);
}

}  // namespace lbx::platform
