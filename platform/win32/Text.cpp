// Character helpers on Windows: user32's code-page aware calls. The ANSI code page
// is the system's own, so the conversions to and from "native" text are copies.
#include "platform/Text.h"

#include "platform/win32/Win32Api.h"

namespace lbx::platform {
namespace {

std::uint32_t BoundedCopy(const char* from, char* to, std::uint32_t size) {
  if (size == 0) return 0;
  std::uint32_t length = 0;
  while (length + 1 < size && from[length] != '\0') {
    to[length] = from[length];
    ++length;
  }
  to[length] = '\0';
  return length;
}

// A console shows text in its own (OEM) code page, so ANSI text goes to it as
// UTF-16; a redirected stream receives the ANSI bytes unchanged.
void WriteStandard(DWORD which, const char* ansi) {
  HANDLE stream = ::GetStdHandle(which);
  if (stream == nullptr || stream == INVALID_HANDLE_VALUE) return;
  DWORD length = static_cast<DWORD>(::lstrlenA(ansi));
  if (length == 0) return;
  DWORD mode = 0;
  if (::GetConsoleMode(stream, &mode)) {
    WCHAR wide[512];
    while (length > 0) {
      // Whole characters only: the ANSI code page may be a double-byte one.
      DWORD piece = 0;
      while (piece < length && piece < 256) {
        piece = static_cast<DWORD>(::CharNextA(ansi + piece) - ansi);
      }
      if (piece > length) piece = length;
      const int count = ::MultiByteToWideChar(CP_ACP, 0, ansi, static_cast<int>(piece), wide, 512);
      DWORD written = 0;
      if (count > 0) ::WriteConsoleW(stream, wide, static_cast<DWORD>(count), &written, nullptr);
      ansi += piece;
      length -= piece;
    }
    return;
  }
  while (length > 0) {
    DWORD written = 0;
    if (!::WriteFile(stream, ansi, length, &written, nullptr) || written == 0) return;
    ansi += written;
    length -= written;
  }
}

}  // namespace

char* CharNext(const char* current) { return ::CharNextA(current); }

char* CharPrev(const char* start, const char* current) { return ::CharPrevA(start, current); }

void CharUpper(char* text) { ::CharUpperA(text); }

int CompareTextNoCase(const char* a, const char* b) { return ::lstrcmpiA(a, b); }

void OemToAnsi(const char* oem, char* ansi, std::uint32_t length) {
  ::OemToCharBuffA(oem, ansi, length);
}

std::uint32_t NativeToAnsi(const char* native, char* ansi, std::uint32_t size) {
  return BoundedCopy(native, ansi, size);
}

std::uint32_t AnsiToNative(const char* ansi, char* native, std::uint32_t size) {
  return BoundedCopy(ansi, native, size);
}

void WriteStandardOutput(const char* ansi) { WriteStandard(STD_OUTPUT_HANDLE, ansi); }

void WriteStandardError(const char* ansi) { WriteStandard(STD_ERROR_HANDLE, ansi); }

// Only a file or a pipe counts: a device (a console a window program was
// handed, the null device) has nobody reading it.
bool StandardStreamIsOpen(bool error) {
  HANDLE stream = ::GetStdHandle(error ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE);
  if (stream == nullptr || stream == INVALID_HANDLE_VALUE) return false;
  const DWORD type = ::GetFileType(stream);
  return type == FILE_TYPE_DISK || type == FILE_TYPE_PIPE;
}

}  // namespace lbx::platform
