#include "archive/TargetPath.h"

#include <cstring>

#include "platform/FileSystem.h"
#include "startup/BoundedText.h"
#include "startup/PathHelpers.h"

namespace lbx {

namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

bool IsReplacedCharacter(unsigned char c) {
  if (c >= 1 && c <= 31) return true;
  return c == '?' || c == '*' || c == '>' || c == '<' || c == '"' || c == '|';
}

// A component such as "..", "...", ".. " or ". .": Windows drops trailing
// dots and spaces from names, so any of them may end up as "..".
bool LeadsUpwards(const char* component, std::size_t length) {
  std::size_t dots = 0;
  for (std::size_t i = 0; i < length; ++i) {
    if (component[i] == '.') {
      ++dots;
    } else if (component[i] != ' ') {
      return false;
    }
  }
  return dots >= 2;
}

char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// A component that Windows opens as a device instead of a file: CON, PRN,
// AUX, NUL, COM1 to COM9 or LPT1 to LPT9 in any case, whatever follows a dot
// or a colon ("nul.txt", "CON:x"), and with trailing dots and spaces ("aux. ").
// Windows drops the trailing dots and spaces first, then ignores spaces
// before the extension ("con .txt").
bool IsDeviceName(const char* component, std::size_t length) {
  while (length > 0 && (component[length - 1] == '.' || component[length - 1] == ' ')) --length;
  std::size_t base = 0;
  while (base < length && component[base] != '.' && component[base] != ':') ++base;
  while (base > 0 && component[base - 1] == ' ') --base;
  if (base != 3 && base != 4) return false;
  char name[3];
  for (std::size_t i = 0; i < 3; ++i) name[i] = Upper(component[i]);
  if (base == 3) {
    static constexpr char kDevices[][4] = {"CON", "PRN", "AUX", "NUL"};
    for (const char* device : kDevices) {
      if (std::memcmp(name, device, 3) == 0) return true;
    }
    return false;
  }
  const char digit = component[3];
  if (digit < '1' || digit > '9') return false;
  return std::memcmp(name, "COM", 3) == 0 || std::memcmp(name, "LPT", 3) == 0;
}

}  // namespace

int BuildTargetPath(const char* name, const char* targetFolder, const char* basePath, bool useStoredPaths,
                    char* out, std::uint32_t size) {
  char copy[kPathSize];
  BoundedCopy(copy, kPathSize, name);
  SlashesToBackslashes(copy);
  const char* rest = copy;
  char namePart[kPathSize];
  if (!useStoredPaths) {
    CopyFileNamePart(copy, namePart, kPathSize);
    rest = namePart;
  } else if (rest[0] == '\\') {
    ++rest;
  }
  BoundedCopy(out, size, targetFolder);
  const std::size_t baseLength = std::strlen(basePath);
  if (baseLength == 0 || baseLength > std::strlen(rest)) {
    AddTrailingBackslash(out);
    BoundedAppend(out, size, rest);
  } else {
    if (useStoredPaths && std::strncmp(rest, basePath, baseLength) == 0) {
      rest += baseLength;
      // The separator after the base folder; a name equal to the base path
      // leaves nothing.
      if (*rest != '\0') ++rest;
    }
    BoundedAppend(out, size, rest);
  }
  int clean = 1;
  if (out[0] != '\0') {
    for (char* p = out + 1; *p != '\0'; ++p) {
      if (IsReplacedCharacter(static_cast<unsigned char>(*p))) {
        *p = '_';
        clean = 0;
      }
    }
  }
  return clean;
}

bool TargetNameStaysInside(const char* targetFolder, const char* targetPath) {
  const std::size_t folderLength = std::strlen(targetFolder);
  const std::size_t length = std::strlen(targetPath);
  if (length < folderLength) return false;
  const char* rest = targetPath + folderLength;
  if (folderLength == 0) {
    if (IsSeparator(rest[0])) return false;
    if (rest[0] != '\0' && rest[1] == ':') return false;
  }
  const char* p = rest;
  while (*p != '\0') {
    while (IsSeparator(*p)) ++p;
    const char* start = p;
    while (*p != '\0' && !IsSeparator(*p)) ++p;
    const std::size_t size = static_cast<std::size_t>(p - start);
    if (size > 0 && (LeadsUpwards(start, size) || IsDeviceName(start, size))) return false;
  }
  return true;
}

bool TargetStaysInside(const char* targetFolder, const char* targetPath) {
  if (!TargetNameStaysInside(targetFolder, targetPath)) return false;
  char prefix[kPathSize];
  BoundedCopy(prefix, kPathSize, targetPath);
  const std::size_t length = std::strlen(prefix);
  std::size_t i = std::strlen(targetFolder);
  while (i < length) {
    while (i < length && IsSeparator(prefix[i])) ++i;
    if (i >= length) break;
    while (i < length && !IsSeparator(prefix[i])) ++i;
    const char kept = prefix[i];
    prefix[i] = '\0';
    const bool link = platform::IsSymbolicLink(prefix);
    // A link is tested before existence, which would follow it: a dangling
    // link is still a link. Below a missing component nothing can exist.
    const bool missing = !link && platform::GetFileAttributes(prefix) == platform::kInvalidAttributes;
    prefix[i] = kept;
    if (link) return false;
    if (missing) break;
  }
  return true;
}

}  // namespace lbx
