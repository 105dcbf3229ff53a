// DOS times, FileTime arithmetic, the local time zone (the tests run with TZ set
// to UTC+3 without daylight saving) and file times on disk.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "platform/FileSystem.h"
#include "platform/Time.h"
#include "tests/platform/ScratchFolder.h"

namespace lbx::platform {
namespace {

using testing::ScratchFolder;
using testing::WriteWholeFile;

// A FileTime counts steps of 100 nanoseconds, ten million to the second.
constexpr std::uint64_t kTicksPerSecond = 10000000;

// Joins the two halves into one number for arithmetic and comparison. The high half is widened
// before the shift, since shifting a 32-bit value by 32 is undefined.
std::uint64_t Ticks(const FileTime& time) {
  return (std::uint64_t{time.highDateTime} << 32) | time.lowDateTime;
}

// The reverse of Ticks: the first cast keeps the low 32 bits, and the shift brings down the high
// ones.
FileTime FromTicks(std::uint64_t ticks) {
  return FileTime{static_cast<std::uint32_t>(ticks), static_cast<std::uint32_t>(ticks >> 32)};
}

// Packs the day into bits 0 to 4, the month into bits 5 to 8 and the years since 1980 above them,
// so 1980-01-01 is 33. Nothing is checked, which lets the tests build month 13 or day 0. A month
// above 15 would spill into the year.
constexpr std::uint16_t DosDate(int year, int month, int day) {
  return static_cast<std::uint16_t>(((year - 1980) << 9) | (month << 5) | day);
}

// Seconds are stored halved in five bits, so 58 becomes 29 and an odd second is rounded down.
// Values past the clock's range can be packed too, as the failing cases need.
constexpr std::uint16_t DosTime(int hour, int minute, int second) {
  return static_cast<std::uint16_t>((hour << 11) | (minute << 5) | (second / 2));
}

struct DosCase {
  std::uint16_t date;
  std::uint16_t time;
  std::uint64_t ticks;
};

// FileTime values as Windows computes them for these DOS dates and times.
constexpr DosCase kDosCases[] = {
    {DosDate(1980, 1, 1), DosTime(0, 0, 0), 0x01A8E79FE1D58000},
    {DosDate(1980, 1, 1), DosTime(23, 59, 58), 0x01A8E8690B0E1300},
    {DosDate(1980, 2, 29), DosTime(0, 0, 0), 0x01A915FCA834C000},
    {DosDate(2000, 2, 29), DosTime(0, 0, 0), 0x01BF8247EBCC8000},
    {DosDate(2107, 12, 31), DosTime(0, 0, 0), 0x023867EF3D9A0000},
};

TEST(DosDateTime, KnownValuesBothWays) {
  // The way back gives exactly the same fields because the times in the table have even seconds,
  // so halving loses nothing.
  for (const DosCase& c : kDosCases) {
    SCOPED_TRACE(c.date);
    FileTime time{};
    ASSERT_TRUE(DosDateTimeToFileTime(c.date, c.time, &time));
    EXPECT_EQ(Ticks(time), c.ticks);
    std::uint16_t date = 0;
    std::uint16_t clock = 0;
    ASSERT_TRUE(FileTimeToDosDateTime(&time, &date, &clock));
    EXPECT_EQ(date, c.date);
    EXPECT_EQ(clock, c.time);
  }
}

// The bad values all fit their bit fields, so only a range check can reject them. Seconds 60 and
// 62, for example, are stored as 30 and 31, while the largest valid value is 29.
TEST(DosDateTime, InvalidFieldsFail) {
  const struct {
    const char* label;
    std::uint16_t date;
    std::uint16_t time;
  } cases[] = {
      {"zero date", 0, 0},
      {"month 0", DosDate(1990, 0, 1), 0},
      {"month 13", DosDate(1990, 13, 1), 0},
      {"month 15", DosDate(1990, 15, 1), 0},
      {"day 0", DosDate(1990, 1, 0), 0},
      {"February 30", DosDate(1980, 2, 30), 0},
      {"April 31", DosDate(1990, 4, 31), 0},
      {"hour 24", DosDate(1990, 1, 1), DosTime(24, 0, 0)},
      {"hour 31", DosDate(1990, 1, 1), DosTime(31, 0, 0)},
      {"minute 60", DosDate(1990, 1, 1), DosTime(0, 60, 0)},
      {"second 60", DosDate(1990, 1, 1), DosTime(0, 0, 60)},
      {"second 62", DosDate(1990, 1, 1), DosTime(0, 0, 62)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    FileTime time{123, 456};
    EXPECT_FALSE(DosDateTimeToFileTime(c.date, c.time, &time));
  }
}

#ifndef _WIN32
// Wine takes February 29 of a common year as March 1; this layer refuses it like
// every other day past the end of its month.
TEST(DosDateTime, LeapDayOnlyInLeapYears) {
  FileTime time{};
  EXPECT_FALSE(DosDateTimeToFileTime(DosDate(1981, 2, 29), 0, &time));
  // 2100 is divisible by 4 but is no leap year, being divisible by 100 and not by 400.
  EXPECT_FALSE(DosDateTimeToFileTime(DosDate(2100, 2, 29), 0, &time));
  // The day before is accepted, which shows that the day was refused above and not the year.
  EXPECT_TRUE(DosDateTimeToFileTime(DosDate(1981, 2, 28), 0, &time));
}

// The DOS format ends with 2107; Wine wraps later years around to 1980.
TEST(DosDateTime, YearsOutsideTheDosRangeFail) {
  std::uint16_t date = 0;
  std::uint16_t clock = 0;
  // 2108 is 128 years after 1980, one more than the seven bits of the year field can hold.
  SystemTime later{2108, 1, 0, 1, 0, 0, 0, 0};
  FileTime time{};
  // A FileTime can hold this year, so the failure below belongs to the DOS conversion alone.
  ASSERT_TRUE(SystemTimeToFileTime(&later, &time));
  EXPECT_FALSE(FileTimeToDosDateTime(&time, &date, &clock));
}
#endif

TEST(DosDateTime, YearsBeforeTheDosRangeFail) {
  // The last second before the range begins, where the year offset would be -1.
  SystemTime earlier{1979, 12, 0, 31, 23, 59, 59, 0};
  FileTime time{};
  ASSERT_TRUE(SystemTimeToFileTime(&earlier, &time));
  std::uint16_t date = 0;
  std::uint16_t clock = 0;
  EXPECT_FALSE(FileTimeToDosDateTime(&time, &date, &clock));
}

TEST(SystemTime, RoundTripWeekdayAndLimits) {
  // The third field is the weekday, given here as 0 although the date is a Saturday. The
  // conversion must ignore it on the way in and work it out on the way back.
  const SystemTime in{2024, 6, 0, 15, 13, 45, 31, 250};
  FileTime time{};
  ASSERT_TRUE(SystemTimeToFileTime(&in, &time));
  SystemTime out{};
  ASSERT_TRUE(FileTimeToSystemTime(&time, &out));
  EXPECT_EQ(out.year, 2024);
  EXPECT_EQ(out.month, 6);
  EXPECT_EQ(out.day, 15);
  EXPECT_EQ(out.dayOfWeek, 6);  // a Saturday
  EXPECT_EQ(out.hour, 13);
  EXPECT_EQ(out.minute, 45);
  EXPECT_EQ(out.second, 31);
  EXPECT_EQ(out.milliseconds, 250);

  // Tick zero is the start of 1601-01-01.
  const FileTime start{0, 0};
  ASSERT_TRUE(FileTimeToSystemTime(&start, &out));
  EXPECT_EQ(out.year, 1601);
  EXPECT_EQ(out.dayOfWeek, 1);  // a Monday
  // The top bit is set, which would be negative as a signed 64-bit number. Such times are refused.
  const FileTime beyond = FromTicks(0x8000000000000000ull);
  EXPECT_FALSE(FileTimeToSystemTime(&beyond, &out));

  // Each entry has one bad field: February 30, month 13, hour 24, second 60, millisecond 1000, and
  // a year before the FileTime epoch.
  const SystemTime invalid[] = {
      {2000, 2, 0, 30, 0, 0, 0, 0}, {2001, 13, 0, 1, 0, 0, 0, 0}, {2001, 1, 0, 1, 24, 0, 0, 0},
      {2001, 1, 0, 1, 0, 0, 60, 0}, {2001, 1, 0, 1, 0, 0, 0, 1000}, {1600, 12, 0, 31, 0, 0, 0, 0},
  };
  for (const SystemTime& bad : invalid) EXPECT_FALSE(SystemTimeToFileTime(&bad, &time));
}

TEST(LocalTime, UsesTheZoneBiasOfThreeHours) {
  // This is 108,000,000,000 ticks, too many for 32 bits. The 64-bit constant makes the last
  // multiplication wide enough.
  constexpr std::uint64_t kThreeHours = 3 * 3600 * kTicksPerSecond;
  // A winter and a summer date (1980-01-01, 2015-07-01): without daylight saving
  // both move by the same bias.
  for (const std::uint64_t utcTicks : {0x01A8E79FE1D58000ull, 0x01D0B390DF7E4000ull}) {
    const FileTime utc = FromTicks(utcTicks);
    FileTime local{};
    ASSERT_TRUE(FileTimeToLocalFileTime(&utc, &local));
    EXPECT_EQ(Ticks(local), utcTicks + kThreeHours);
    FileTime back{};
    ASSERT_TRUE(LocalFileTimeToFileTime(&local, &back));
    EXPECT_EQ(Ticks(back), utcTicks);
  }
}

TEST(Clock, SystemTimeIsAfter2020) {
  const FileTime now = GetSystemTimeAsFileTime();
  SystemTime fields{};
  ASSERT_TRUE(FileTimeToSystemTime(&now, &fields));
  // Only a lower bound, so the test does not expire. A count started from 1970 instead of 1601
  // would land centuries too early and fail.
  EXPECT_GE(fields.year, 2020);
}

TEST(FileTimes, AccessAndWriteTimesRoundTripTo100Nanoseconds) {
  ScratchFolder folder;
  const std::string name = folder / "timed.txt";
  ASSERT_TRUE(WriteWholeFile(name, "t"));
  const FileHandle file = OpenFile(name.c_str(), FileAccess::ReadWrite, FileShare::Read,
                                   FileCreation::OpenExisting, 0);
  ASSERT_NE(file, kInvalidFileHandle);
  // The odd tick counts add 0.1234567 and 0.7654321 seconds, so storage in whole microseconds
  // would lose the last digit. The two dates lie decades apart, so swapped times would show as
  // well.
  const FileTime access = FromTicks(0x01D0B390DF7E4000ull + 1234567);
  const FileTime write = FromTicks(0x01A8E79FE1D58000ull + 7654321);
  ASSERT_TRUE(SetFileTimes(file, nullptr, &access, &write));
  FileTime gotAccess{};
  FileTime gotWrite{};
  ASSERT_TRUE(GetFileTimes(file, nullptr, &gotAccess, &gotWrite));
  EXPECT_EQ(Ticks(gotAccess), Ticks(access));
  EXPECT_EQ(Ticks(gotWrite), Ticks(write));

  // A missing time leaves the stored one alone.
  const FileTime laterWrite = FromTicks(Ticks(write) + kTicksPerSecond);
  ASSERT_TRUE(SetFileTimes(file, nullptr, nullptr, &laterWrite));
  ASSERT_TRUE(GetFileTimes(file, nullptr, &gotAccess, &gotWrite));
  EXPECT_EQ(Ticks(gotAccess), Ticks(access));
  EXPECT_EQ(Ticks(gotWrite), Ticks(laterWrite));
  // Closed before the search, because Windows need not update the directory entry while a handle
  // is open.
  EXPECT_TRUE(CloseFile(file));

  // The search reports the same UTC time.
  FindData entry{};
  const FindHandle search = FindFirstFile(name.c_str(), &entry);
  ASSERT_NE(search, kInvalidFindHandle);
  EXPECT_EQ(Ticks(entry.lastWriteTime), Ticks(laterWrite));
  FindClose(search);
}

}  // namespace
}  // namespace lbx::platform
