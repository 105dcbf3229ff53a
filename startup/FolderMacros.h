// Folder macros: a target folder may begin with "%Programs%", "%Temp%" and the
// like, standing for a folder of the machine the package runs on.
#pragma once

#include <cstdint>

#include "platform/MessageBox.h"
#include "platform/Shell.h"

namespace lbx {

struct FolderMacro {
  const char* name;  // with its two "%"
  int number;        // the shell's special-folder number; kTempFolderNumber for the temporary folder
};

inline constexpr int kTempFolderNumber = -1;
inline constexpr int kFolderMacroCount = 8;

// In lookup order. No macro is a prefix of another, so the order does not change
// the outcome.
inline constexpr FolderMacro FolderMacroTable[kFolderMacroCount] = {
    {"%Programs%", platform::kCsidlProgramFiles},
    {"%CommonFiles%", platform::kCsidlProgramFilesCommon},
    {"%AppData%", platform::kCsidlAppData},
    {"%LocalAppData%", platform::kCsidlLocalAppData},
    {"%Documents%", platform::kCsidlPersonal},
    {"%System%", platform::kCsidlSystem},
    {"%Windows%", platform::kCsidlWindows},
    {"%Temp%", kTempFolderNumber},
};

// Expands a macro at the very start of text (in any case) into out: the folder,
// one backslash, and the rest after the macro with its leading backslashes
// skipped. A text without a macro is copied unchanged; an empty text writes
// nothing. Returns 0 only when the folder of a recognised macro cannot be had
// (out is then untouched), else 1.
int ExpandFolderMacro(const char* text, char* out, std::uint32_t outSize);

// The folder behind a macro number: the temporary folder for kTempFolderNumber
// (always 1), else GetSpecialFolder without owner.
int GetFolderById(int number, char* buffer, std::uint32_t size);

// The path of a special folder: the shell's answer, else the registry value or
// system call that names it, defaulting to the Windows folder. 1, or 0.
int GetSpecialFolder(platform::WindowHandle owner, int number, char* buffer, std::uint32_t size);

// Reads a registry text into buffer: 1 when it was read; otherwise the default
// text (when given) is copied and 0 returned.
int ReadRegistryText(platform::RegistryRoot root, const char* subKey, const char* valueName,
                     const char* defaultText, char* buffer, std::uint32_t size);

}  // namespace lbx
