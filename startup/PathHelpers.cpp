// Path rules shared by the archive reader and the start-up code: where a file
// name begins, what a root is, and how a path is cut back towards its root.
// FileNamePart and CutLastElement step by characters of the ANSI code page, so
// that on a double-byte system a character whose second byte is 0x5C is not
// taken for a separator; the other helpers look at single bytes.
#include "startup/PathHelpers.h"

#include <cstring>

#include "platform/System.h"
#include "platform/Text.h"
#include "startup/BoundedText.h"

namespace lbx {
namespace {

bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

}  // namespace

char* AddTrailingBackslash(char* text) {
  if (text == nullptr) return nullptr;
  std::size_t length = std::strlen(text);
  if (length == 0 || text[length - 1] == '\\') return text;
  if (length + 2 > kPathSize) return nullptr;
  text[length] = '\\';
  text[length + 1] = '\0';
  return text;
}

void RemoveTrailingBackslash(char* text) {
  if (text == nullptr) return;
  std::size_t length = std::strlen(text);
  // A drive root such as "C:\" and the text "\\" keep their backslash.
  if (length > 3 && text[length - 1] == '\\') text[length - 1] = '\0';
}

const char* FileNamePart(const char* path) {
  if (path == nullptr) return nullptr;
  const char* end = path + std::strlen(path);
  for (const char* p = end; p > path;) {
    p = platform::CharPrev(path, p);
    if (*p == '\\') return p + 1;
  }
  // No folder: a drive-relative name such as "C:name" begins after the colon.
  for (const char* p = path; *p != '\0'; p = platform::CharNext(p)) {
    if (*p == ':') return p + 1;
  }
  return path;
}

char* FileNamePart(char* path) {
  return const_cast<char*>(FileNamePart(static_cast<const char*>(path)));
}

char* CopyFileNamePart(const char* path, char* out, std::uint32_t size) {
  if (path == nullptr || out == nullptr) {
    if (out != nullptr && size != 0) out[0] = '\0';
    return nullptr;
  }
  BoundedCopy(out, size, FileNamePart(path));
  return out;
}

void CopyDirectoryPart(const char* path, char* out, std::uint32_t size) {
  if (out == nullptr || size == 0) return;
  if (path == nullptr) {
    out[0] = '\0';
    return;
  }
  auto length = static_cast<std::uint32_t>(FileNamePart(path) - path);
  if (length == 0) {
    out[0] = '\0';
    return;
  }
  BoundedCopyN(out, size, path, length);
}

const char* FindExtension(const char* text) {
  if (text == nullptr) return nullptr;
  return std::strrchr(text, '.');
}

int ReplaceExtension(char* path, const char* extension) {
  if (path == nullptr) return 0;
  if (extension == nullptr) extension = "";
  char* dot = const_cast<char*>(FindExtension(path));
  if (dot != nullptr) {
    if (extension[0] == '\0') {
      *dot = '\0';
    } else {
      auto offset = static_cast<std::uint32_t>(dot - path);
      if (offset < kPathSize) BoundedCopy(dot, kPathSize - offset, extension);
    }
  } else if (extension[0] != '\0') {
    BoundedAppend(path, kPathSize, extension);
  }
  return 1;
}

int CutLastElement(char* path) {
  if (path == nullptr) return 0;
  char* p = path;
  if (p[0] == '\\') p += p[1] == '\\' ? 2 : 1;
  char* cut = p;
  while (*p != '\0') {
    if (*p == '\\') {
      cut = p;
    } else if (*p == ':') {
      // Keep the drive: cut after "X:" or after "X:\".
      cut = p + 1;
      if (*cut == '\\') ++cut;
      p = cut;
      continue;
    }
    p = platform::CharNext(p);
  }
  if (*cut == '\0') return 0;
  *cut = '\0';
  return 1;
}

int IsRootPath(const char* text) {
  if (text == nullptr || text[0] == '\0') return 0;
  if (text[0] == '\\' && text[1] == '\0') return 1;
  if (text[0] == '\\' && text[1] == '\\') {
    int further = 0;
    for (const char* p = text + 2; *p != '\0'; ++p) {
      if (*p == '\\') ++further;
    }
    return further <= 1 ? 1 : 0;
  }
  return IsAsciiLetter(text[0]) && text[1] == ':' && text[2] == '\\' && text[3] == '\0' ? 1 : 0;
}

int GetRootPart(const char* path, char* out, std::uint32_t size) {
  if (out != nullptr && size != 0) out[0] = '\0';
  if (path == nullptr || out == nullptr) return 0;
  char work[kPathSize];
  BoundedCopy(work, kPathSize, path);
  while (IsRootPath(work) == 0) {
    if (CutLastElement(work) == 0) return 0;
  }
  BoundedCopy(out, size, work);
  return 1;
}

void GetPathAfterRoot(const char* path, char* out, std::uint32_t size) {
  if (out == nullptr || size == 0) return;
  if (path == nullptr) {
    out[0] = '\0';
    return;
  }
  char root[kPathSize];
  // The root is a prefix of the path, because cutting only ever shortens it.
  std::size_t skip = GetRootPart(path, root, kPathSize) != 0 ? std::strlen(root) : 0;
  BoundedCopy(out, size, path + skip);
}

std::uint32_t NthBackslashIndex(const char* text, int n) {
  if (text == nullptr) return 0;
  int seen = 0;
  std::uint32_t i = 0;
  for (; text[i] != '\0'; ++i) {
    if (text[i] == '\\' && ++seen == n) return i;
  }
  return i;
}

void SlashesToBackslashes(char* text) {
  if (text == nullptr) return;
  for (; *text != '\0'; ++text) {
    if (*text == '/') *text = '\\';
  }
}

void ToLongPath(char* path, std::uint32_t size) {
  if (path == nullptr || size == 0) return;
  char longPath[kPathSize];
  longPath[0] = '\0';
  std::uint32_t length = platform::GetLongPathName(path, longPath, kPathSize);
  // 0 means the call is missing or failed; a length of kPathSize or more means
  // the buffer was too small and holds nothing usable.
  if (length == 0 || length >= kPathSize || longPath[0] == '\0') return;
  BoundedCopy(path, size, longPath);
}

}  // namespace lbx
