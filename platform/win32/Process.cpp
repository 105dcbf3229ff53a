// Starting programs on Windows: the shell's ShellExecuteA.
#include "platform/Process.h"

#include "platform/win32/Win32Api.h"

#include <shellapi.h>

namespace lbx::platform {

std::intptr_t ShellOpen(WindowHandle owner, const char* file, const char* parameters, int showCommand) {
  // The result is an HINSTANCE only for compatibility; it carries a number.
  return reinterpret_cast<std::intptr_t>(
      ::ShellExecuteA(static_cast<HWND>(owner), "open", file, parameters, nullptr, showCommand));
}

}  // namespace lbx::platform
