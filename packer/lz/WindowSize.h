// The windows the LZ methods and method 7 name: 2^15 to 2^30 bytes, the
// dictionary index of the header counting from 2^15.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>

namespace lbx {

inline constexpr std::uint32_t kLzMinWindowLog = 15;
inline constexpr std::uint32_t kLzMaxWindowLog = 30;

// The smallest window the format names that holds `bytes` bytes (1 or more).
inline std::uint32_t SmallestWindowFor(std::uint64_t bytes) {
  std::uint32_t log = kLzMinWindowLog;
  while (log < kLzMaxWindowLog && (std::uint64_t{1} << log) < bytes) ++log;
  return 1u << log;
}

// The window of a level's dictionary, no larger than the smallest that holds
// sizeHint bytes (a hint of 0: the level's).
inline std::uint32_t LevelWindow(std::uint32_t dictionaryLog, std::uint64_t sizeHint) {
  const std::uint32_t levels = 1u << dictionaryLog;
  return sizeHint != 0 ? std::min(levels, SmallestWindowFor(sizeHint)) : levels;
}

struct LzWindow {
  std::uint32_t size;   // 0: none the format names
  std::uint32_t index;  // the header's dictionary index
};

// The window requested where one is given, else the one chosen. A requested
// size the format cannot name (no power of two) gives no window, which the
// encoders refuse.
inline LzWindow WindowFor(std::uint32_t chosen, std::uint32_t requested) {
  std::uint32_t log = static_cast<std::uint32_t>(std::countr_zero(chosen));
  if (requested != 0) {
    log = std::has_single_bit(requested) ? static_cast<std::uint32_t>(std::countr_zero(requested)) : 0;
  }
  return {log <= 31 ? 1u << log : 0, log >= kLzMinWindowLog ? log - kLzMinWindowLog : 0};
}

}  // namespace lbx
