// Process-wide services: the program's own path, the well-known folders, the
// current directory, and reading profile (INI) files.
//
// Functions that fill a buffer follow the Win32 convention: they return the length
// written without the terminator, the required size when the buffer is too small,
// and 0 on failure.
#pragma once

#include <cstdint>

namespace lbx::platform {

// The whole command line, the program's name first, as GetCommandLineA gives
// it (Windows only: Linux programs take their arguments from main).
const char* CommandLine();
// Full path of the running program file.
std::uint32_t GetModuleFileName(char* buffer, std::uint32_t size);
// The temporary folder, with a trailing backslash.
std::uint32_t GetTempPath(std::uint32_t size, char* buffer);
std::uint32_t GetCurrentDirectory(std::uint32_t size, char* buffer);
bool SetCurrentDirectory(const char* path);
std::uint32_t GetWindowsDirectory(char* buffer, std::uint32_t size);
std::uint32_t GetSystemDirectory(char* buffer, std::uint32_t size);
// The long form of a path. Returns 0 when the system lacks the call or the
// conversion fails; the Windows layer looks the call up at run time.
std::uint32_t GetLongPathName(const char* path, char* buffer, std::uint32_t size);

// Reads one value of a profile file with the GetPrivateProfileStringA rules:
// section and key match without regard to case, spaces around keys and values are
// dropped, one pair of enclosing single or double quotation marks is removed, and
// the value is cut to size - 1 characters. A missing file, section or key yields
// the default text (bounded the same way, trailing spaces and one pair of
// enclosing quotation marks removed; null counts as empty). Returns the length
// copied. Section and key must both be given: the Windows forms that list the
// sections or keys of a file are not part of this interface.
std::uint32_t GetProfileString(const char* section, const char* key, const char* defaultText,
                               char* buffer, std::uint32_t size, const char* fileName);

}  // namespace lbx::platform
