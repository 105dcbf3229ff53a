// Console questions on Windows: a console input handle answers GetConsoleMode;
// clearing ENABLE_ECHO_INPUT hides a password while it is typed.
#include "platform/Console.h"

#include "platform/win32/Win32Api.h"

namespace lbx::platform {

namespace {

bool IsConsole(HANDLE input) {
  DWORD mode = 0;
  return input != nullptr && input != INVALID_HANDLE_VALUE && ::GetConsoleMode(input, &mode) != 0;
}

}  // namespace

bool StandardInputIsTerminal() { return IsConsole(::GetStdHandle(STD_INPUT_HANDLE)); }

bool ReadStandardInputLine(char* ansi, std::uint32_t size, bool echo) {
  if (size == 0) return false;
  ansi[0] = '\0';
  HANDLE input = ::GetStdHandle(STD_INPUT_HANDLE);
  if (input == nullptr || input == INVALID_HANDLE_VALUE) return false;
  DWORD saved = 0;
  const bool hide = !echo && ::GetConsoleMode(input, &saved) != 0;
  if (hide) ::SetConsoleMode(input, saved & ~static_cast<DWORD>(ENABLE_ECHO_INPUT));
  // Byte by byte, so nothing beyond the line is taken from the input; the
  // console delivers the line in the ANSI code page of the process.
  std::uint32_t length = 0;
  bool gotAny = false;
  for (;;) {
    char c = 0;
    DWORD done = 0;
    if (!::ReadFile(input, &c, 1, &done, nullptr) || done == 0) break;
    gotAny = true;
    if (c == '\n') break;
    if (length + 1 < size) ansi[length++] = c;
  }
  if (hide) {
    ::SetConsoleMode(input, saved);
    DWORD written = 0;
    ::WriteFile(::GetStdHandle(STD_ERROR_HANDLE), "\r\n", 2, &written, nullptr);
  }
  if (length > 0 && ansi[length - 1] == '\r') --length;
  ansi[length] = '\0';
  return gotAny;
}

}  // namespace lbx::platform
