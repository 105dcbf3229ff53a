// Special folders on Linux: each shell folder maps to the folder a Linux user
// expects, all of them writable by that user (docs/folder-macros.md has the
// table). There is no registry, so every registry read fails and callers fall
// back to their defaults.
#include "platform/Shell.h"

#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/System.h"
#include "platform/Text.h"

namespace lbx::platform {

namespace {

// Native (UTF-8, slash) paths are built in buffers of this size; longer ones
// count as not found.
constexpr std::size_t kNativePathSize = 4096;
// user-dirs.dirs is a handful of short lines; a larger file is read only this far.
constexpr std::size_t kUserDirsReadLimit = 65536;

bool IsAbsolute(const char* path) { return path != nullptr && path[0] == '/'; }

// The user's home folder: $HOME, else the password database.
bool HomeFolder(char* out, std::size_t size) {
  const char* home = std::getenv("HOME");
  if (!IsAbsolute(home)) {
    home = nullptr;
    char record[4096];
    passwd entry;
    passwd* found = nullptr;
    if (getpwuid_r(geteuid(), &entry, record, sizeof(record), &found) == 0 && found != nullptr &&
        IsAbsolute(found->pw_dir)) {
      return static_cast<std::size_t>(std::snprintf(out, size, "%s", found->pw_dir)) < size;
    }
    return false;
  }
  return static_cast<std::size_t>(std::snprintf(out, size, "%s", home)) < size;
}

// home + relative.
bool HomeSubfolder(const char* relative, char* out, std::size_t size) {
  char home[kNativePathSize];
  if (!HomeFolder(home, sizeof(home))) return false;
  return static_cast<std::size_t>(std::snprintf(out, size, "%s/%s", home, relative)) < size;
}

// An XDG base folder: the variable when it holds an absolute path (the XDG rules
// ignore relative ones), else home + fallback.
bool BaseFolder(const char* variable, const char* homeRelative, char* out, std::size_t size) {
  const char* value = std::getenv(variable);
  if (IsAbsolute(value)) return static_cast<std::size_t>(std::snprintf(out, size, "%s", value)) < size;
  return HomeSubfolder(homeRelative, out, size);
}

// Looks up XDG_<name>_DIR in the user-dirs.dirs text. Lines have the form
// XDG_DOCUMENTS_DIR="$HOME/Documents" or an absolute path in the quotes; a
// backslash in the quotes takes the next character literally. The last
// assignment wins, as when the file is sourced by a shell.
bool FindUserDir(const char* text, const char* key, const char* home, char* out, std::size_t size) {
  const std::size_t keyLength = std::strlen(key);
  bool found = false;
  const char* line = text;
  while (*line != '\0') {
    const char* end = std::strchr(line, '\n');
    if (end == nullptr) end = line + std::strlen(line);
    const char* p = line;
    while (p < end && (*p == ' ' || *p == '\t')) ++p;
    if (static_cast<std::size_t>(end - p) > keyLength && std::strncmp(p, key, keyLength) == 0) {
      p += keyLength;
      while (p < end && (*p == ' ' || *p == '\t')) ++p;
      if (p < end && *p == '=') {
        ++p;
        while (p < end && (*p == ' ' || *p == '\t')) ++p;
        if (p < end && *p == '"') {
          ++p;
          char value[kNativePathSize];
          std::size_t length = 0;
          bool valid = true;
          if (static_cast<std::size_t>(end - p) >= 5 && std::strncmp(p, "$HOME", 5) == 0) {
            length = static_cast<std::size_t>(std::snprintf(value, sizeof(value), "%s", home));
            p += 5;
          } else if (p >= end || *p != '/') {
            valid = false;
          }
          while (valid && p < end && *p != '"') {
            if (*p == '\\' && p + 1 < end) ++p;
            if (length + 1 >= sizeof(value)) {
              valid = false;
              break;
            }
            value[length++] = *p++;
          }
          if (valid && p < end && length < sizeof(value)) {  // the closing quote was seen
            value[length] = '\0';
            while (length > 1 && value[length - 1] == '/') value[--length] = '\0';
            if (length < size) {
              std::memcpy(out, value, length + 1);
              found = true;
            }
          }
        }
      }
    }
    line = *end == '\0' ? end : end + 1;
  }
  return found;
}

// The documents folder: XDG_DOCUMENTS_DIR of user-dirs.dirs, else ~/Documents.
bool DocumentsFolder(char* out, std::size_t size) {
  char home[kNativePathSize];
  if (!HomeFolder(home, sizeof(home))) return false;
  char config[kNativePathSize];
  char file[kNativePathSize];
  if (BaseFolder("XDG_CONFIG_HOME", ".config", config, sizeof(config)) &&
      static_cast<std::size_t>(std::snprintf(file, sizeof(file), "%s/user-dirs.dirs", config)) < sizeof(file)) {
    const int handle = open(file, O_RDONLY | O_CLOEXEC);
    if (handle >= 0) {
      static char text[kUserDirsReadLimit + 1];
      std::size_t length = 0;
      for (;;) {
        const ssize_t got = read(handle, text + length, kUserDirsReadLimit - length);
        if (got <= 0) break;
        length += static_cast<std::size_t>(got);
        if (length == kUserDirsReadLimit) break;
      }
      close(handle);
      text[length] = '\0';
      if (FindUserDir(text, "XDG_DOCUMENTS_DIR", home, out, size)) return true;
    }
  }
  return static_cast<std::size_t>(std::snprintf(out, size, "%s/Documents", home)) < size;
}

// A native path as a backslash ANSI path; false when it does not fit.
bool ToLayerPath(const char* native, char* path, std::uint32_t size) {
  // ANSI is never longer than its UTF-8 form, so a buffer of the native size
  // holds the whole conversion and shows whether it fits the caller's.
  char ansi[kNativePathSize];
  const std::uint32_t length = NativeToAnsi(native, ansi, sizeof(ansi));
  if (length >= size) return false;
  for (std::uint32_t i = 0; i <= length; ++i) path[i] = ansi[i] == '/' ? '\\' : ansi[i];
  return true;
}

}  // namespace

ShellFolderResult GetShellFolderPath(WindowHandle /*owner*/, int csidl, char* path, std::uint32_t size) {
  if (size != 0) path[0] = '\0';
  char native[kNativePathSize];
  bool known = false;
  switch (csidl) {
    case kCsidlProgramFiles:
      known = HomeSubfolder(".local/opt", native, sizeof(native));
      break;
    case kCsidlProgramFilesCommon:
      known = HomeSubfolder(".local/lib", native, sizeof(native));
      break;
    case kCsidlAppData:
      known = BaseFolder("XDG_CONFIG_HOME", ".config", native, sizeof(native));
      break;
    case kCsidlLocalAppData:
      known = BaseFolder("XDG_DATA_HOME", ".local/share", native, sizeof(native));
      break;
    case kCsidlPersonal:
      known = DocumentsFolder(native, sizeof(native));
      break;
    case kCsidlSystem:
    case kCsidlWindows: {
      // These come from this layer already in its backslash form.
      const std::uint32_t length =
          csidl == kCsidlSystem ? GetSystemDirectory(path, size) : GetWindowsDirectory(path, size);
      if (length != 0 && length < size) return ShellFolderResult::Found;
      if (size != 0) path[0] = '\0';
      return ShellFolderResult::NotFound;
    }
    default:
      break;
  }
  if (!known || !ToLayerPath(native, path, size)) {
    if (size != 0) path[0] = '\0';
    return ShellFolderResult::NotFound;
  }
  return ShellFolderResult::Found;
}

bool ReadRegistryValue(RegistryRoot /*root*/, const char* /*subKey*/, const char* /*valueName*/, char* buffer,
                       std::uint32_t size) {
  if (buffer != nullptr && size != 0) buffer[0] = '\0';
  return false;
}

}  // namespace lbx::platform
