// Character helpers on Linux. The ANSI code page is Windows-1252, a single-byte
// code page, so stepping is by bytes; case rules follow the 1252 letters. The
// terminal and the command line speak UTF-8, converted at these edges.
#include "platform/Text.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/posix/CodePage.h"

namespace lbx::platform {
namespace {

void WriteAll(int descriptor, const char* text, std::size_t length) {
  while (length > 0) {
    const ssize_t put = ::write(descriptor, text, length);
    if (put < 0) {
      if (errno == EINTR) continue;
      return;
    }
    text += put;
    length -= static_cast<std::size_t>(put);
  }
}

// Converts in pieces through a fixed buffer, so texts of any length pass.
void WriteConverted(int descriptor, const char* ansi) {
  char utf8[1024];
  std::size_t length = 0;
  for (; *ansi != '\0'; ++ansi) {
    if (length + 4 > sizeof(utf8)) {
      WriteAll(descriptor, utf8, length);
      length = 0;
    }
    length += posix::EncodeUtf8(posix::AnsiToUnicode(static_cast<unsigned char>(*ansi)),
                                utf8 + length);
  }
  WriteAll(descriptor, utf8, length);
}

}  // namespace

char* CharNext(const char* current) {
  return const_cast<char*>(*current != '\0' ? current + 1 : current);
}

char* CharPrev(const char* start, const char* current) {
  return const_cast<char*>(current > start ? current - 1 : start);
}

void CharUpper(char* text) {
  for (; *text != '\0'; ++text) {
    *text = static_cast<char>(posix::AnsiUpper(static_cast<unsigned char>(*text)));
  }
}

int CompareTextNoCase(const char* a, const char* b) {
  // Zero exactly when the texts are equal but for case. The order is that of the
  // upper-case bytes; Windows orders by its linguistic rules, so only equality
  // and the order of plain letters agree between the two.
  for (;; ++a, ++b) {
    const unsigned char upperA = posix::AnsiUpper(static_cast<unsigned char>(*a));
    const unsigned char upperB = posix::AnsiUpper(static_cast<unsigned char>(*b));
    if (upperA != upperB) return upperA < upperB ? -1 : 1;
    if (upperA == 0) return 0;
  }
}

void OemToAnsi(const char* oem, char* ansi, std::uint32_t length) {
  for (std::uint32_t i = 0; i < length; ++i) {
    ansi[i] = static_cast<char>(posix::OemByteToAnsi(static_cast<unsigned char>(oem[i])));
  }
}

std::uint32_t NativeToAnsi(const char* native, char* ansi, std::uint32_t size) {
  if (size == 0) return 0;
  const std::size_t needed = posix::Utf8ToAnsi(native, ansi, size);
  return static_cast<std::uint32_t>(needed < size ? needed : size - 1);
}

std::uint32_t AnsiToNative(const char* ansi, char* native, std::uint32_t size) {
  if (size == 0) return 0;
  return static_cast<std::uint32_t>(posix::AnsiToUtf8(ansi, native, size, nullptr));
}

void WriteStandardOutput(const char* ansi) { WriteConverted(STDOUT_FILENO, ansi); }

void WriteStandardError(const char* ansi) { WriteConverted(STDERR_FILENO, ansi); }

bool StandardStreamIsOpen(bool error) { return ::fcntl(error ? STDERR_FILENO : STDOUT_FILENO, F_GETFD) != -1; }

}  // namespace lbx::platform
