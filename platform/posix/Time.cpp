// Time conversions on Linux with the results of the kernel32 calls:
// - the calendar conversions (DOS date and time, SystemTime) are pure arithmetic
//   on the proleptic Gregorian calendar and refuse fields Windows refuses
//   (month 0 or above 12, day 0 or past the month's end, hour 24 or more, minute
//   or second 60 or more);
// - local and UTC differ by the time zone's bias of *now* (tm_gmtoff), not by the
//   bias valid at the converted date, because that is what Windows does.
#include "platform/Time.h"

#include <time.h>

#include "platform/posix/FileTimeConversion.h"
#include "platform/posix/LastError.h"

namespace lbx::platform {
namespace {

using posix::FromTicks;
using posix::kTicksPerSecond;
using posix::ToTicks;

constexpr std::int64_t kSecondsPerDay = 86400;
// Days from 1601-01-01 to 1970-01-01.
constexpr std::int64_t kEpochDifferenceDays = posix::kEpochDifferenceSeconds / kSecondsPerDay;
// The largest FileTime that FileTimeToSystemTime accepts.
constexpr std::uint64_t kMaximumTicks = 0x7FFFFFFFFFFFFFFFull;

bool IsLeapYear(std::int64_t year) {
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int DaysInMonth(std::int64_t year, unsigned month) {
  constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

// Days since 1970-01-01 of a Gregorian date (month 1-12). The year is counted
// from March, so that the leap day is the last day of its year.
std::int64_t DaysFromCivil(std::int64_t year, unsigned month, unsigned day) {
  year -= month <= 2 ? 1 : 0;
  const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
  const std::int64_t yearOfEra = year - era * 400;                           // 0-399
  const std::int64_t monthFromMarch = month > 2 ? month - 3 : month + 9;     // 0-11
  const std::int64_t dayOfYear = (153 * monthFromMarch + 2) / 5 + day - 1;  // 0-365
  const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return era * 146097 + dayOfEra - 719468;
}

// The inverse of DaysFromCivil.
void CivilFromDays(std::int64_t days, std::int64_t* year, unsigned* month, unsigned* day) {
  days += 719468;
  const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const std::int64_t dayOfEra = days - era * 146097;  // 0-146096
  const std::int64_t yearOfEra =
      (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;  // 0-399
  const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const std::int64_t monthFromMarch = (5 * dayOfYear + 2) / 153;  // 0-11
  *day = static_cast<unsigned>(dayOfYear - (153 * monthFromMarch + 2) / 5 + 1);
  *month = static_cast<unsigned>(monthFromMarch < 10 ? monthFromMarch + 3 : monthFromMarch - 9);
  *year = yearOfEra + era * 400 + (*month <= 2 ? 1 : 0);
}

bool FieldsAreValid(std::int64_t year, unsigned month, unsigned day, unsigned hour,
                    unsigned minute, unsigned second) {
  return month >= 1 && month <= 12 && day >= 1 && static_cast<int>(day) <= DaysInMonth(year, month) &&
         hour < 24 && minute < 60 && second < 60;
}

// Ticks since 1601 of valid fields (year 1601 or later).
std::uint64_t TicksFromFields(std::int64_t year, unsigned month, unsigned day, unsigned hour,
                              unsigned minute, unsigned second) {
  const std::int64_t days = DaysFromCivil(year, month, day) + kEpochDifferenceDays;
  const std::int64_t seconds = days * kSecondsPerDay + hour * 3600 + minute * 60 + second;
  return static_cast<std::uint64_t>(seconds) * kTicksPerSecond;
}

// The current distance of local time from UTC, in ticks (positive east of UTC).
std::int64_t LocalBiasTicks() {
  const time_t now = ::time(nullptr);
  tm local;
  if (::localtime_r(&now, &local) == nullptr) return 0;
  return static_cast<std::int64_t>(local.tm_gmtoff) * static_cast<std::int64_t>(kTicksPerSecond);
}

}  // namespace

bool DosDateTimeToFileTime(std::uint16_t dosDate, std::uint16_t dosTime, FileTime* out) {
  const std::int64_t year = 1980 + (dosDate >> 9);
  const unsigned month = (dosDate >> 5) & 0x0F;
  const unsigned day = dosDate & 0x1F;
  const unsigned hour = dosTime >> 11;
  const unsigned minute = (dosTime >> 5) & 0x3F;
  const unsigned second = (dosTime & 0x1F) * 2u;
  if (!FieldsAreValid(year, month, day, hour, minute, second)) {
    return posix::Fail(kErrorInvalidParameter);
  }
  *out = FromTicks(TicksFromFields(year, month, day, hour, minute, second));
  return true;
}

bool FileTimeToDosDateTime(const FileTime* in, std::uint16_t* dosDate, std::uint16_t* dosTime) {
  SystemTime time{};
  if (!FileTimeToSystemTime(in, &time)) return false;
  // The DOS format holds the years 1980 to 2107.
  if (time.year < 1980 || time.year > 2107) return posix::Fail(kErrorInvalidParameter);
  *dosDate = static_cast<std::uint16_t>(((time.year - 1980) << 9) | (time.month << 5) | time.day);
  *dosTime = static_cast<std::uint16_t>((time.hour << 11) | (time.minute << 5) | (time.second / 2));
  return true;
}

bool LocalFileTimeToFileTime(const FileTime* local, FileTime* utc) {
  // Unsigned arithmetic: a result before 1601 wraps as it does on Windows.
  *utc = FromTicks(ToTicks(*local) - static_cast<std::uint64_t>(LocalBiasTicks()));
  return true;
}

bool FileTimeToLocalFileTime(const FileTime* utc, FileTime* local) {
  *local = FromTicks(ToTicks(*utc) + static_cast<std::uint64_t>(LocalBiasTicks()));
  return true;
}

bool FileTimeToSystemTime(const FileTime* in, SystemTime* out) {
  const std::uint64_t ticks = ToTicks(*in);
  if (ticks > kMaximumTicks) return posix::Fail(kErrorInvalidParameter);
  const auto totalSeconds = static_cast<std::int64_t>(ticks / kTicksPerSecond);
  const std::int64_t days = totalSeconds / kSecondsPerDay;
  const std::int64_t secondOfDay = totalSeconds % kSecondsPerDay;
  std::int64_t year = 0;
  unsigned month = 0;
  unsigned day = 0;
  CivilFromDays(days - kEpochDifferenceDays, &year, &month, &day);
  out->year = static_cast<std::uint16_t>(year);
  out->month = static_cast<std::uint16_t>(month);
  out->day = static_cast<std::uint16_t>(day);
  out->dayOfWeek = static_cast<std::uint16_t>((days + 1) % 7);  // 1601-01-01 was a Monday
  out->hour = static_cast<std::uint16_t>(secondOfDay / 3600);
  out->minute = static_cast<std::uint16_t>(secondOfDay / 60 % 60);
  out->second = static_cast<std::uint16_t>(secondOfDay % 60);
  out->milliseconds = static_cast<std::uint16_t>(ticks % kTicksPerSecond / 10000);
  return true;
}

bool SystemTimeToFileTime(const SystemTime* in, FileTime* out) {
  // dayOfWeek is ignored, as on Windows.
  if (in->year < 1601 || in->year > 30827 || in->milliseconds >= 1000 ||
      !FieldsAreValid(in->year, in->month, in->day, in->hour, in->minute, in->second)) {
    return posix::Fail(kErrorInvalidParameter);
  }
  *out = FromTicks(TicksFromFields(in->year, in->month, in->day, in->hour, in->minute, in->second) +
                   static_cast<std::uint64_t>(in->milliseconds) * 10000);
  return true;
}

FileTime GetSystemTimeAsFileTime() {
  timespec now;
  ::clock_gettime(CLOCK_REALTIME, &now);
  return posix::FromTimespec(now);
}

}  // namespace lbx::platform
