// The Linux layer's GetLastError state and the translation of errno values into
// the Win32 numbers that the rest of lbx expects. Private to platform/posix.
#pragma once

#include <cstdint>

namespace lbx::platform::posix {

void SetLastError(std::uint32_t error);

// The Win32 number for an errno value. ENOENT becomes "file not found" (2) when
// the folder that should hold nativePath exists and "path not found" (3) when it
// does not, which is how Windows tells a missing name from a missing folder; a
// null nativePath gives 2.
std::uint32_t ErrorFromErrno(int error, const char* nativePath);

// SetLastError(ErrorFromErrno(errno, nativePath)); returns false for use in
// failure paths.
bool FailFromErrno(const char* nativePath);
// SetLastError(error); returns false.
bool Fail(std::uint32_t error);

}  // namespace lbx::platform::posix
