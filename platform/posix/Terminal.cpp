// The terminal on Linux: isatty, a SIGINT and SIGTERM handler that only notes
// the signal, and a line reader that such a signal ends. The reader keeps both
// blocked except inside ppoll, which unblocks them atomically while it waits,
// so a signal that arrives just before the wait cannot be missed by it.
#include "platform/Terminal.h"

#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/Text.h"

namespace lbx::platform {

namespace {

volatile sig_atomic_t gInterrupted = 0;

void NoteInterrupt(int /*signal*/) { gInterrupted = 1; }

// Lines longer than this are cut; an answer is a folder or a password.
constexpr std::size_t kLineLimit = 4096;

}  // namespace

bool StandardErrorIsTerminal() { return ::isatty(STDERR_FILENO) == 1; }

void CatchInterrupt() {
  struct sigaction action {};
  action.sa_handler = NoteInterrupt;
  sigemptyset(&action.sa_mask);
  // No SA_RESTART: a read that the signal interrupts returns. SA_RESETHAND:
  // the same signal again ends the process as it normally would, for a user
  // who will not wait for the work in hand to reach its next stop.
  action.sa_flags = SA_RESETHAND;
  ::sigaction(SIGINT, &action, nullptr);
  ::sigaction(SIGTERM, &action, nullptr);
}

bool InterruptRequested() { return gInterrupted != 0; }

TerminalRead ReadTerminalLine(char* ansi, std::uint32_t size, bool echo) {
  if (size == 0) return TerminalRead::End;
  ansi[0] = '\0';
  sigset_t interrupt;
  sigset_t waiting;
  sigemptyset(&interrupt);
  sigaddset(&interrupt, SIGINT);
  sigaddset(&interrupt, SIGTERM);
  ::sigprocmask(SIG_BLOCK, &interrupt, &waiting);
  sigdelset(&waiting, SIGINT);
  sigdelset(&waiting, SIGTERM);

  termios saved{};
  const bool hide = !echo && ::tcgetattr(STDIN_FILENO, &saved) == 0;
  if (hide) {
    termios quiet = saved;
    quiet.c_lflag &= static_cast<tcflag_t>(~ECHO);
    quiet.c_lflag |= ECHONL;
    // What was typed before the prompt is dropped, so it is not taken for the password.
    ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
  }

  std::string line;
  TerminalRead result = TerminalRead::End;
  for (;;) {
    if (gInterrupted != 0) {
      result = TerminalRead::Interrupted;
      break;
    }
    pollfd input{STDIN_FILENO, POLLIN, 0};
    const int ready = ::ppoll(&input, 1, nullptr, &waiting);
    if (ready < 0) {
      if (errno == EINTR) continue;
      break;
    }
    char c = 0;
    const ssize_t got = ::read(STDIN_FILENO, &c, 1);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    if (c == '\n') {
      result = TerminalRead::Line;
      break;
    }
    if (line.size() < kLineLimit) line.push_back(c);
  }

  if (hide) ::tcsetattr(STDIN_FILENO, TCSADRAIN, &saved);
  // The answer's line break did not show (or never came): the next output
  // starts on a line of its own all the same.
  if (result != TerminalRead::Line) WriteStandardError("\n");
  ::sigprocmask(SIG_UNBLOCK, &interrupt, nullptr);

  if (!line.empty() && line.back() == '\r') line.pop_back();
  if (result == TerminalRead::Line) NativeToAnsi(line.c_str(), ansi, size);
  return result;
}

}  // namespace lbx::platform
