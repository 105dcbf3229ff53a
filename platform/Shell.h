// The shell's special folders and the registry values behind them.
//
// Paths come back as backslash ANSI paths like every path of this layer. On Linux
// each special folder maps to the folder a Linux user expects (see
// docs/folder-macros.md), and there is no registry: reading a value fails.
#pragma once

#include <cstdint>

#include "platform/MessageBox.h"

namespace lbx::platform {

// The shell's special-folder numbers (CSIDL values) that lbx asks for.
inline constexpr int kCsidlPersonal = 5;
inline constexpr int kCsidlAppData = 26;
inline constexpr int kCsidlLocalAppData = 28;
inline constexpr int kCsidlWindows = 36;
inline constexpr int kCsidlSystem = 37;
inline constexpr int kCsidlProgramFiles = 38;
inline constexpr int kCsidlProgramFilesCommon = 43;

enum class ShellFolderResult : std::uint32_t {
  Found,        // path holds the folder
  NotFound,     // the shell could not name the folder; path is empty
  NoAllocator,  // the shell's memory allocator could not be had; path is empty
};

// Asks the shell for the file-system path of special folder csidl. path is
// always terminated within size (the Windows shell fills at most 260 bytes; a
// longer result is cut).
ShellFolderResult GetShellFolderPath(WindowHandle owner, int csidl, char* path, std::uint32_t size);

enum class RegistryRoot : std::uint32_t { CurrentUser, LocalMachine };

// Reads value valueName of key root\subKey into buffer (at most size bytes, the
// terminator included). The value's registry type is not examined. Returns false
// when the key cannot be opened, the value cannot be read, or it does not fit
// with its terminator; buffer is then empty.
bool ReadRegistryValue(RegistryRoot root, const char* subKey, const char* valueName, char* buffer,
                       std::uint32_t size);

}  // namespace lbx::platform
