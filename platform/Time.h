// Time conversions between DOS date and time, FILETIME and the clock.
//
// DOS date and time are local time; FileTime values are UTC unless a name says
// "local". Local and UTC convert through the time zone's current bias, as the
// Win32 calls LocalFileTimeToFileTime and FileTimeToLocalFileTime do.
#pragma once

#include <cstdint>

#include "platform/FileSystem.h"

namespace lbx::platform {

// A broken-down date and time, like the Win32 SYSTEMTIME.
struct SystemTime {
  std::uint16_t year;
  std::uint16_t month;      // 1 to 12
  std::uint16_t dayOfWeek;  // 0 Sunday to 6 Saturday
  std::uint16_t day;        // 1 to 31
  std::uint16_t hour;
  std::uint16_t minute;
  std::uint16_t second;
  std::uint16_t milliseconds;
};

// DOS date (bits 15-9 year since 1980, 8-5 month, 4-0 day) and DOS time
// (bits 15-11 hour, 10-5 minute, 4-0 seconds / 2) to a FileTime in the same zone.
bool DosDateTimeToFileTime(std::uint16_t dosDate, std::uint16_t dosTime, FileTime* out);
bool FileTimeToDosDateTime(const FileTime* in, std::uint16_t* dosDate, std::uint16_t* dosTime);
bool LocalFileTimeToFileTime(const FileTime* local, FileTime* utc);
bool FileTimeToLocalFileTime(const FileTime* utc, FileTime* local);
bool FileTimeToSystemTime(const FileTime* in, SystemTime* out);
bool SystemTimeToFileTime(const SystemTime* in, FileTime* out);
// The current time as a UTC FileTime.
FileTime GetSystemTimeAsFileTime();

}  // namespace lbx::platform
