// Time conversions on Windows: the kernel32 calls themselves, so DOS times, local
// times and the clock follow the system's own rules and its time-zone settings.
#include "platform/Time.h"

#include "platform/win32/Win32Api.h"

namespace lbx::platform {
namespace {

// Both structures split one 64-bit count into two 32-bit halves, so copying the halves is enough
// and no arithmetic is needed.
FILETIME ToWin32(const FileTime& time) {
  FILETIME out;
  out.dwLowDateTime = time.lowDateTime;
  out.dwHighDateTime = time.highDateTime;
  return out;
}

FileTime FromWin32(const FILETIME& time) {
  return FileTime{time.dwLowDateTime, time.dwHighDateTime};
}

}  // namespace

// Date 0x5821 with time 0x6000 gives 1 January 2024, 12:00:00. No time zone is applied. The result
// goes through a local first, so a failed call leaves *out as it was.
bool DosDateTimeToFileTime(std::uint16_t dosDate, std::uint16_t dosTime, FileTime* out) {
  FILETIME result;
  if (!::DosDateTimeToFileTime(dosDate, dosTime, &result)) return false;
  *out = FromWin32(result);
  return true;
}

// Fails outside 1980 to 2107, the years a DOS date can hold, and then sets neither output. DOS
// seconds count in steps of two, so a round trip can change the time.
bool FileTimeToDosDateTime(const FileTime* in, std::uint16_t* dosDate, std::uint16_t* dosTime) {
  const FILETIME time = ToWin32(*in);
  WORD date = 0;
  WORD clock = 0;
  if (!::FileTimeToDosDateTime(&time, &date, &clock)) return false;
  *dosDate = date;
  *dosTime = clock;
  return true;
}

// Windows applies the daylight-saving state in force now, not the one of the given date: a July
// time converted in January uses the winter offset.
bool LocalFileTimeToFileTime(const FileTime* local, FileTime* utc) {
  const FILETIME in = ToWin32(*local);
  FILETIME result;
  if (!::LocalFileTimeToFileTime(&in, &result)) return false;
  *utc = FromWin32(result);
  return true;
}

bool FileTimeToLocalFileTime(const FileTime* utc, FileTime* local) {
  const FILETIME in = ToWin32(*utc);
  FILETIME result;
  if (!::FileTimeToLocalFileTime(&in, &result)) return false;
  *local = FromWin32(result);
  return true;
}

// No zone shift happens here, so a local time put in gives local fields.
bool FileTimeToSystemTime(const FileTime* in, SystemTime* out) {
  const FILETIME time = ToWin32(*in);
  SYSTEMTIME result;
  if (!::FileTimeToSystemTime(&time, &result)) return false;
  out->year = result.wYear;
  out->month = result.wMonth;
  out->dayOfWeek = result.wDayOfWeek;
  out->day = result.wDay;
  out->hour = result.wHour;
  out->minute = result.wMinute;
  out->second = result.wSecond;
  out->milliseconds = result.wMilliseconds;
  return true;
}

// Windows ignores the day of the week and works from the date fields. A field out of range, such
// as month 13, makes the call fail.
bool SystemTimeToFileTime(const SystemTime* in, FileTime* out) {
  SYSTEMTIME time;
  time.wYear = in->year;
  time.wMonth = in->month;
  time.wDayOfWeek = in->dayOfWeek;
  time.wDay = in->day;
  time.wHour = in->hour;
  time.wMinute = in->minute;
  time.wSecond = in->second;
  time.wMilliseconds = in->milliseconds;
  FILETIME result;
  if (!::SystemTimeToFileTime(&time, &result)) return false;
  *out = FromWin32(result);
  return true;
}

FileTime GetSystemTimeAsFileTime() {
  FILETIME now;
  ::GetSystemTimeAsFileTime(&now);
  return FromWin32(now);
}

}  // namespace lbx::platform
