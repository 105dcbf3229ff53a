// Terminal questions on Linux: isatty, and termios to hide a password while it
// is typed. Input arrives as UTF-8 and leaves as ANSI.
#include "platform/Console.h"

#include <termios.h>
#include <unistd.h>

#include <string>

#include "platform/Text.h"

namespace lbx::platform {

bool StandardInputIsTerminal() { return ::isatty(STDIN_FILENO) == 1; }

bool ReadStandardInputLine(char* ansi, std::uint32_t size, bool echo) {
  if (size == 0) return false;
  ansi[0] = '\0';
  termios saved{};
  const bool hide = !echo && ::tcgetattr(STDIN_FILENO, &saved) == 0;
  if (hide) {
    termios quiet = saved;
    quiet.c_lflag &= static_cast<tcflag_t>(~ECHO);
    quiet.c_lflag |= ECHONL;
    ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
  }
  // Byte by byte, so nothing beyond the line is taken from the input.
  std::string line;
  bool gotAny = false;
  for (;;) {
    char c = 0;
    const ssize_t n = ::read(STDIN_FILENO, &c, 1);
    if (n <= 0) break;
    gotAny = true;
    if (c == '\n') break;
    if (line.size() < 4096) line.push_back(c);
  }
  if (hide) ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
  if (!line.empty() && line.back() == '\r') line.pop_back();
  if (!gotAny) return false;
  NativeToAnsi(line.c_str(), ansi, size);
  return true;
}

}  // namespace lbx::platform
