// The windows the LZ methods and method 7 name: 2^15 to 2^30 bytes, the
// dictionary index of the header counting from 2^15.
#pragma once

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

// The log of the window: of requested where one is given, else of chosen. A
// requested size the format cannot name (no power of two) gives 0, no
// window, which the encoders refuse.
inline std::uint32_t WindowLogFor(std::uint32_t chosen, std::uint32_t requested) {
  if (requested == 0) return static_cast<std::uint32_t>(std::countr_zero(chosen));
  return std::has_single_bit(requested) ? static_cast<std::uint32_t>(std::countr_zero(requested)) : 0;
}

}  // namespace lbx
