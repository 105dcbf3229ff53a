// Exact unsigned 32-bit division without the integer divide instruction
// (about 26 cycles on the machines this runs on, and on the critical path of
// every range-decoded symbol).
//
// For a divisor known ahead of time: one 64 x 64 -> 128-bit multiplication.
// With m = floor((2^64 - 1) / d) + 1, which is ceil(2^64 / d) for every d >= 2
// and 2^64 - 1 + 1 wrapped to 0 for d = 1 (hence the d >= 2 below), the error
// e = m * d - 2^64 is below d, so n * m / 2^64 = n / d + n * e / (d * 2^64)
// exceeds n / d by less than 1 / d for every n < 2^32: the floor is the exact
// quotient.
#pragma once

#include <cstdint>

namespace lbx {

// d is 2 to 2^32 - 1.
constexpr std::uint64_t ReciprocalOf(std::uint32_t d) { return ~std::uint64_t{0} / d + 1; }

// n / d for the d whose ReciprocalOf is reciprocal.
inline std::uint32_t DivideByReciprocal(std::uint32_t n, std::uint64_t reciprocal) {
#if defined(__SIZEOF_INT128__)
  __extension__ typedef unsigned __int128 Wide;  // the compiler's own 128-bit type
  return static_cast<std::uint32_t>((static_cast<Wide>(n) * reciprocal) >> 64);
#else
  // The same high half from two 32 x 32 -> 64-bit products.
  const std::uint64_t low = static_cast<std::uint64_t>(n) * static_cast<std::uint32_t>(reciprocal);
  const std::uint64_t high = static_cast<std::uint64_t>(n) * (reciprocal >> 32);
  return static_cast<std::uint32_t>((high + (low >> 32)) >> 32);
#endif
}

// n / d for any d >= 1 through one double division, about half the latency of
// the integer divide. It is exact: both operands are exact doubles, and a
// quotient that is not an integer lies at least 1 / d below the next integer,
// a relative gap of at least 2^-32, far wider than the 2^-53 rounding of one
// division, so the truncation never reaches that integer.
inline std::uint32_t DivideThroughDouble(std::uint32_t n, std::uint32_t d) {
  const double quotient = static_cast<double>(static_cast<std::int64_t>(n)) / static_cast<double>(static_cast<std::int64_t>(d));
  return static_cast<std::uint32_t>(static_cast<std::int64_t>(quotient));
}

}  // namespace lbx
