// Path conversion between lbx's ANSI backslash paths and Linux's UTF-8 paths.
#include "platform/posix/NativePath.h"

#include <cstring>

#include "platform/FileSystem.h"
#include "platform/posix/CodePage.h"
#include "platform/posix/LastError.h"

namespace lbx::platform::posix {
namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

bool IsDriveLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Windows resolves "." and ".." by the text of a path before any folder is looked
// at, so "C:\missing\..\x" names "C:\x" although "missing" does not exist, while
// Linux walks such elements on the disk. Folding them here gives the Windows
// result. Empty elements (doubled separators) go as well.
void FoldDotElements(char* text) {
  const bool absolute = text[0] == '/';
  const std::size_t length = std::strlen(text);
  const bool trailingSlash = length > 1 && text[length - 1] == '/';
  std::size_t out = absolute ? 1 : 0;
  std::size_t kept = 0;  // elements in the output that a ".." may remove
  const char* at = text;
  while (*at != '\0') {
    while (*at == '/') ++at;
    const char* end = at;
    while (*end != '\0' && *end != '/') ++end;
    const std::size_t size = static_cast<std::size_t>(end - at);
    if (size == 0 || (size == 1 && at[0] == '.')) {
      // nothing to keep
    } else if (size == 2 && at[0] == '.' && at[1] == '.' && (kept > 0 || absolute)) {
      if (kept > 0) {
        // Drop the last kept element and the separator before it.
        while (out > (absolute ? 1u : 0u) && text[out - 1] != '/') --out;
        if (out > (absolute ? 1u : 0u)) --out;
        --kept;
      }
    } else {
      if (out > (absolute ? 1u : 0u)) text[out++] = '/';
      std::memmove(text + out, at, size);
      out += size;
      const bool parent = size == 2 && at[0] == '.' && at[1] == '.';
      if (!parent) ++kept;
    }
    at = end;
  }
  if (out == 0) {
    text[out++] = '.';
  } else if (trailingSlash && text[out - 1] != '/') {
    text[out++] = '/';
  }
  text[out] = '\0';
}

}  // namespace

NativePath::NativePath(const char* ansiPath) : ok(true) {
  const char* rest = ansiPath;
  std::size_t length = 0;
  if (IsDriveLetter(rest[0]) && rest[1] == ':') {
    // The drive letter names no file system of its own on Linux.
    rest += 2;
    if (rest[0] == '\0') {
      // "X:" alone is the current folder of that drive: the current folder.
      text[length++] = '.';
    }
  } else if (IsSeparator(rest[0]) && IsSeparator(rest[1])) {
    // "\\server\share\x": the server becomes the first folder below the root.
    rest += 1;
  }
  for (; *rest != '\0'; ++rest) {
    char encoded[4];
    std::size_t count = 1;
    if (IsSeparator(*rest)) {
      encoded[0] = '/';
    } else {
      count = EncodeUtf8(AnsiToUnicode(static_cast<unsigned char>(*rest)), encoded);
    }
    if (length + count >= kNativePathSize) {
      ok = false;
      text[0] = '\0';
      SetLastError(kErrorFileNameTooLong);
      return;
    }
    for (std::size_t i = 0; i < count; ++i) text[length + i] = encoded[i];
    length += count;
  }
  text[length] = '\0';
  if (length > 0) FoldDotElements(text);
}

std::size_t FromNativePath(const char* nativePath, char* out, std::size_t size) {
  const std::size_t length = Utf8ToAnsi(nativePath, out, size);
  for (char* at = out; *at != '\0'; ++at) {
    if (*at == '/') *at = '\\';
  }
  return length;
}

std::uint32_t CopyOutWin32(const char* text, std::size_t length, char* buffer, std::uint32_t size) {
  if (length + 1 > size) return static_cast<std::uint32_t>(length + 1);
  std::memmove(buffer, text, length);  // text and buffer may be the same
  buffer[length] = '\0';
  return static_cast<std::uint32_t>(length);
}

}  // namespace lbx::platform::posix
