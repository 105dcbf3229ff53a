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
