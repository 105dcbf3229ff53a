// The terminal on Linux: isatty, and a SIGINT handler that only notes the
// signal. It is installed without SA_RESTART, so that a read waiting for an
// answer returns and the question ends as refused.
#include "platform/Terminal.h"

#include <signal.h>
#include <unistd.h>

namespace lbx::platform {

namespace {

volatile sig_atomic_t gInterrupted = 0;

void NoteInterrupt(int /*signal*/) { gInterrupted = 1; }

}  // namespace

bool StandardErrorIsTerminal() { return ::isatty(STDERR_FILENO) == 1; }

void CatchInterrupt() {
  struct sigaction action {};
  action.sa_handler = NoteInterrupt;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;
  ::sigaction(SIGINT, &action, nullptr);
}

bool InterruptRequested() { return gInterrupted != 0; }

}  // namespace lbx::platform
