// FileTime (100-nanosecond ticks since 1601-01-01 UTC) and Linux timespec
// (seconds and nanoseconds since 1970-01-01 UTC). Private to platform/posix.
#pragma once

#include <time.h>

#include <cstdint>

#include "platform/FileSystem.h"

namespace lbx::platform::posix {

inline constexpr std::uint64_t kTicksPerSecond = 10000000;
// Seconds from 1601-01-01 to 1970-01-01.
inline constexpr std::int64_t kEpochDifferenceSeconds = 11644473600;

inline std::uint64_t ToTicks(const FileTime& time) {
  return (static_cast<std::uint64_t>(time.highDateTime) << 32) | time.lowDateTime;
}

inline FileTime FromTicks(std::uint64_t ticks) {
  return FileTime{static_cast<std::uint32_t>(ticks), static_cast<std::uint32_t>(ticks >> 32)};
}

inline timespec ToTimespec(const FileTime& time) {
  const std::uint64_t ticks = ToTicks(time);
  timespec out;
  out.tv_sec = static_cast<time_t>(static_cast<std::int64_t>(ticks / kTicksPerSecond) -
                                   kEpochDifferenceSeconds);
  out.tv_nsec = static_cast<long>((ticks % kTicksPerSecond) * 100);
  return out;
}

// Times before 1601 have no FileTime; they become 0.
inline FileTime FromTimespec(const timespec& time) {
  const std::int64_t seconds = static_cast<std::int64_t>(time.tv_sec) + kEpochDifferenceSeconds;
  if (seconds < 0) return FileTime{0, 0};
  return FromTicks(static_cast<std::uint64_t>(seconds) * kTicksPerSecond +
                   static_cast<std::uint64_t>(time.tv_nsec) / 100);
}

}  // namespace lbx::platform::posix
