// Names for temporary files: a decimal number from a time-seeded generator.
#pragma once

#include <cstdint>

namespace lbx {

// The number drawn right after seeding with seed: the classic rand() generator
// (x = x * 214013 + 2531011, value bits 16 to 30), 0 to 32767. Both builds draw
// the same numbers for the same second.
std::uint32_t TempNameNumber(std::uint32_t seed);

// The current time in seconds since 1970 (UTC), the seed of every draw.
std::uint32_t TempNameSeed();

// out = directory part of path + "\" + number + extension, for the first drawn
// number whose name is no existing file (a folder of that name does not count).
// The generator is seeded before each draw, so a collision repeats until the
// clock's second changes. out is bounded by size.
void MakeTempName(const char* path, const char* extension, char* out, std::uint32_t size);

}  // namespace lbx
