// The console on Windows: GetConsoleMode tells a console from a pipe or a
// file, a console control handler notes Ctrl+C instead of ending the process,
// and an answer is read through the console reader of platform/Console.h.
#include "platform/Terminal.h"

#include "platform/Console.h"
#include "platform/win32/Win32Api.h"

namespace lbx::platform {

namespace {

volatile LONG gInterrupted = 0;

// The second Ctrl+C goes on to the default handler, which ends the process,
// for a user who will not wait for the work in hand to reach its next stop.
BOOL WINAPI NoteInterrupt(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
  return ::InterlockedExchange(&gInterrupted, 1) == 0 ? TRUE : FALSE;
}

}  // namespace

bool StandardErrorIsTerminal() {
  DWORD mode = 0;
  HANDLE error = ::GetStdHandle(STD_ERROR_HANDLE);
  return error != nullptr && error != INVALID_HANDLE_VALUE && ::GetConsoleMode(error, &mode) != 0;
}

void CatchInterrupt() { ::SetConsoleCtrlHandler(NoteInterrupt, TRUE); }

bool InterruptRequested() { return gInterrupted != 0; }

TerminalRead ReadTerminalLine(char* ansi, std::uint32_t size, bool echo) {
  if (gInterrupted != 0) {
    if (size != 0) ansi[0] = '\0';
    return TerminalRead::Interrupted;
  }
  // The console's read returns when Ctrl+C is pressed.
  const bool got = ReadStandardInputLine(ansi, size, echo);
  if (gInterrupted != 0) return TerminalRead::Interrupted;
  return got ? TerminalRead::Line : TerminalRead::End;
}

}  // namespace lbx::platform
