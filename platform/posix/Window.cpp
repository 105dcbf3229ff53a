// Window services on Linux: there are no windows, so there is nothing to own,
// pump or update.
#include "platform/Window.h"

namespace lbx::platform {

WindowHandle GetDesktopWindow() { return nullptr; }

void PumpMessages() {}

std::intptr_t SendItemSetText(WindowHandle /*dialog*/, int /*itemId*/, std::uintptr_t /*wParam*/,
                              const char* /*text*/) {
  return 0;
}

}  // namespace lbx::platform
