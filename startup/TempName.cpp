/*
 * Turns the clock into a number and tries it as a file name in the directory of a given path until
 * no such file exists. The file itself is not created here, so a name is only known to be unused
 * at the moment of the check.
 */
#include "startup/TempName.h"

#include "platform/Time.h"
#include "startup/BoundedText.h"
#include "startup/FileHelpers.h"
#include "startup/PathHelpers.h"

namespace lbx {

namespace {

// FileTime ticks per second, and seconds from 1601-01-01 to 1970-01-01.
constexpr std::uint64_t kTicksPerSecond = 10000000;
constexpr std::uint64_t kSecondsFrom1601To1970 = 11644473600;

}  // namespace

std::uint32_t TempNameNumber(std::uint32_t seed) {
  const std::uint32_t state = seed * 214013u + 2531011u;
  // The product wraps modulo 2^32. Seed 1 gives state 2745024, and shifting by 16 leaves 41.
  return (state >> 16) & 0x7FFFu;
}

std::uint32_t TempNameSeed() {
  const platform::FileTime now = platform::GetSystemTimeAsFileTime();
  const std::uint64_t ticks = (static_cast<std::uint64_t>(now.highDateTime) << 32) | now.lowDateTime;
  return static_cast<std::uint32_t>(ticks / kTicksPerSecond - kSecondsFrom1601To1970);
}

void MakeTempName(const char* path, const char* extension, char* out, std::uint32_t size) {
  char directory[kPathSize];
  CopyDirectoryPart(path, directory, kPathSize);
  AddTrailingBackslash(directory);

  char name[kPathSize];
  for (;;) {
    char digits[9];  // at most eight digits are kept
    BoundedFormat(digits, sizeof(digits), "%u", static_cast<unsigned>(TempNameNumber(TempNameSeed())));
    BoundedCopy(name, kPathSize, directory);
    BoundedAppend(name, kPathSize, digits);
    BoundedAppend(name, kPathSize, extension);
    if (!IsExistingFile(name)) break;
  }
  // Written last, after path has been read, so out may be the same buffer as path.
  BoundedCopy(out, size, name);
}

}  // namespace lbx
