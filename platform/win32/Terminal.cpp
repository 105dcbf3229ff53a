// The console on Windows: GetConsoleMode tells a console from a pipe or a
// file, and a console control handler notes Ctrl+C instead of ending the process.
#include "platform/Terminal.h"

#include "platform/win32/Win32Api.h"

namespace lbx::platform {

namespace {

volatile LONG gInterrupted = 0;

BOOL WINAPI NoteInterrupt(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
  ::InterlockedExchange(&gInterrupted, 1);
  return TRUE;
}

}  // namespace

bool StandardErrorIsTerminal() {
  DWORD mode = 0;
  HANDLE error = ::GetStdHandle(STD_ERROR_HANDLE);
  return error != nullptr && error != INVALID_HANDLE_VALUE && ::GetConsoleMode(error, &mode) != 0;
}

void CatchInterrupt() { ::SetConsoleCtrlHandler(NoteInterrupt, TRUE); }

bool InterruptRequested() { return gInterrupted != 0; }

}  // namespace lbx::platform
