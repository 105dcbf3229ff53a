// Message boxes on Windows: the user32 box itself.
#include "platform/MessageBox.h"

#include "platform/win32/Win32Api.h"

namespace lbx::platform {

int MessageBox(WindowHandle owner, const char* text, const char* caption, std::uint32_t type) {
  return ::MessageBoxA(static_cast<HWND>(owner), text, caption, type);
}

}  // namespace lbx::platform
