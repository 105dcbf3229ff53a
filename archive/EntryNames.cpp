#include "archive/EntryNames.h"

#include <cstring>

#include "archive/BlockFormat.h"
#include "platform/Text.h"
#include "startup/PathHelpers.h"

namespace lbx {

namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

bool IsReplacedCharacter(unsigned char c) {
  if (c >= 1 && c <= 31) return true;
  return c == '?' || c == '*' || c == '>' || c == '<' || c == '"' || c == '|';
}

void RemoveAt(char* text, std::size_t at, std::size_t count) {
  std::size_t length = std::strlen(text);
  std::memmove(text + at, text + at + count, length - at - count + 1);
}

}  // namespace

void CleanEntryName(char* name) {
  // ".." steps. Every round either shortens the name or moves the scan point
  // forward, so the loop ends. Two dots at the very start that no separator
  // follows ("..a") are kept like two dots inside a word; a name that is
  // exactly ".." is kept too and refused later by the target-path check.
  std::size_t scan = 0;
  for (;;) {
    char* dots = std::strstr(name + scan, "..");
    if (dots == nullptr) break;
    std::size_t at = static_cast<std::size_t>(dots - name);
    if (IsSeparator(dots[2])) {
      RemoveAt(name, at, 3);
    } else if (at > 0 && IsSeparator(name[at - 1])) {
      RemoveAt(name, at, 2);
    } else {
      scan = at + 2;
    }
  }
  while (name[0] == '.' && IsSeparator(name[1])) RemoveAt(name, 0, 2);
  while (IsSeparator(name[0])) RemoveAt(name, 0, 1);
  if (name[0] == '\0') return;
  for (char* p = name + 1; *p != '\0'; ++p) {
    if (IsReplacedCharacter(static_cast<unsigned char>(*p))) *p = '_';
  }
}

std::uint32_t NormaliseEntryName(char* name, const std::uint8_t* stored, std::uint32_t length, bool oemName,
                                 bool folder) {
  std::memset(name, 0, kPathSize);
  std::uint32_t kept = length < format::kMaxStoredName ? length : format::kMaxStoredName;
  if (kept > 0) std::memcpy(name, stored, kept);
  if (oemName) platform::OemToAnsi(name, name, kept);
  if (folder) {
    std::size_t n = std::strlen(name);
    if (n == 0 || name[n - 1] != '\\') {
      name[n] = '\\';
      name[n + 1] = '\0';
    }
  }
  // The extractor has no way to keep absolute names: a drive root or a server
  // and share are dropped. Tested before slashes count as separators, so
  // "//server/share" stays a relative name with two folders.
  bool uncRoot = name[0] == '\\' && name[1] == '\\';
  bool driveRoot = name[0] != '\0' && name[1] == ':' && name[2] == '\\';
  if (uncRoot || driveRoot) {
    char rest[kPathSize];
    GetPathAfterRoot(name, rest, kPathSize);
    std::memcpy(name, rest, kPathSize);
  }
  SlashesToBackslashes(name);
  CleanEntryName(name);
  return kept;
}

}  // namespace lbx
