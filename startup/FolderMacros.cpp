#include "startup/FolderMacros.h"

#include <cstring>

#include "platform/System.h"
#include "startup/BoundedText.h"
#include "startup/PathHelpers.h"

namespace lbx {

namespace {

// The Win32 calls behind the fallbacks fill at most MAX_PATH bytes.
constexpr std::uint32_t kWindowsPathSize = 260;

constexpr const char kCurrentVersionKey[] = "Software\\Microsoft\\Windows\\CurrentVersion";
constexpr const char kShellFoldersKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";

struct RegistryFallback {
  int number;
  platform::RegistryRoot root;
  const char* subKey;
  const char* valueName;
};

// The per-user Shell Folders keep the documents folder under "Personal", the
// name of its shell folder.
constexpr RegistryFallback kRegistryFallbacks[] = {
    {platform::kCsidlProgramFiles, platform::RegistryRoot::LocalMachine, kCurrentVersionKey, "ProgramFilesDir"},
    {platform::kCsidlProgramFilesCommon, platform::RegistryRoot::LocalMachine, kCurrentVersionKey,
     "CommonFilesDir"},
    {platform::kCsidlAppData, platform::RegistryRoot::CurrentUser, kShellFoldersKey, "AppData"},
    {platform::kCsidlLocalAppData, platform::RegistryRoot::CurrentUser, kShellFoldersKey, "Local AppData"},
    {platform::kCsidlPersonal, platform::RegistryRoot::CurrentUser, kShellFoldersKey, "Personal"},
};

}  // namespace

int ExpandFolderMacro(const char* text, char* out, std::uint32_t outSize) {
  if (text[0] == '\0') return 1;

  char upper[kPathSize];
  BoundedCopy(upper, kPathSize, text);
  UpperCase(upper);

  const FolderMacro* macro = nullptr;
  for (const FolderMacro& candidate : FolderMacroTable) {
    char name[32];
    BoundedCopy(name, sizeof(name), candidate.name);
    UpperCase(name);
    // Only a macro at the very start counts; later in the text it is plain text.
    if (std::strstr(upper, name) == upper) {
      macro = &candidate;
      break;
    }
  }
  if (macro == nullptr) {
    BoundedCopy(out, outSize, text);
    return 1;
  }

  char folder[kPathSize];
  if (!GetFolderById(macro->number, folder, kPathSize)) return 0;

  // The rest begins after the macro's closing "%", without the backslashes that
  // follow it, in the case it was written.
  const char* rest = std::strchr(text + 1, '%') + 1;
  while (*rest == '\\') ++rest;

  AddTrailingBackslash(folder);
  BoundedAppend(folder, kPathSize, rest);
  BoundedCopy(out, outSize, folder);
  return 1;
}

int GetFolderById(int number, char* buffer, std::uint32_t size) {
  if (number == kTempFolderNumber) {
    // The temporary folder counts as found even when the call fails; the
    // buffer is then left empty rather than unterminated.
    const std::uint32_t length = platform::GetTempPath(size, buffer);
    if ((length == 0 || length >= size) && size != 0) buffer[0] = '\0';
    return 1;
  }
  return GetSpecialFolder(nullptr, number, buffer, size);
}

int GetSpecialFolder(platform::WindowHandle owner, int number, char* buffer, std::uint32_t size) {
  if (buffer == nullptr || size == 0) return 0;
  buffer[0] = '\0';

  char path[kPathSize];
  switch (platform::GetShellFolderPath(owner, number, path, kPathSize)) {
    case platform::ShellFolderResult::Found:
      BoundedCopy(buffer, size, path);
      return 1;
    case platform::ShellFolderResult::NoAllocator:
      return 0;
    case platform::ShellFolderResult::NotFound:
      break;
  }

  // The shell could not name it: ask the registry or the system, with the
  // Windows folder as the answer of last resort.
  char windowsFolder[kWindowsPathSize] = {};
  const std::uint32_t windowsLength = platform::GetWindowsDirectory(windowsFolder, kWindowsPathSize);
  if (windowsLength == 0 || windowsLength >= kWindowsPathSize) windowsFolder[0] = '\0';

  if (number == platform::kCsidlSystem || number == platform::kCsidlWindows) {
    const std::uint32_t length = number == platform::kCsidlSystem ? platform::GetSystemDirectory(buffer, size)
                                                                  : platform::GetWindowsDirectory(buffer, size);
    if (length != 0 && length < size) return 1;
    buffer[0] = '\0';
    return 0;
  }
  for (const RegistryFallback& fallback : kRegistryFallbacks) {
    if (fallback.number != number) continue;
    char value[kWindowsPathSize];
    ReadRegistryText(fallback.root, fallback.subKey, fallback.valueName, windowsFolder, value, kWindowsPathSize);
    BoundedCopy(buffer, size, value);
    return 1;
  }
  return 0;
}

int ReadRegistryText(platform::RegistryRoot root, const char* subKey, const char* valueName,
                     const char* defaultText, char* buffer, std::uint32_t size) {
  if (size != 0) buffer[0] = '\0';
  if (platform::ReadRegistryValue(root, subKey, valueName, buffer, size)) return 1;
  if (defaultText != nullptr) BoundedCopy(buffer, size, defaultText);
  return 0;
}

}  // namespace lbx
