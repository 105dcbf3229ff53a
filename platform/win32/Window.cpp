// Window services on Windows: user32.
#include "platform/Window.h"

#include "platform/win32/Win32Api.h"

namespace lbx::platform {

WindowHandle GetDesktopWindow() { return ::GetDesktopWindow(); }

// Handles what is already queued for the calling thread and returns as soon as the queue is empty,
// since PeekMessageA does not wait.
void PumpMessages() {
  MSG message;
  while (::PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
    ::TranslateMessage(&message);
    ::DispatchMessageA(&message);
  }
}

// A missing dialog or item gives 0, the same value as a WM_SETTEXT that was not carried out.
std::intptr_t SendItemSetText(WindowHandle dialog, int itemId, std::uintptr_t wParam, const char* text) {
  if (dialog == nullptr) return 0;
  HWND item = ::GetDlgItem(static_cast<HWND>(dialog), itemId);
  if (item == nullptr) return 0;
  return ::SendMessageA(item, WM_SETTEXT, static_cast<WPARAM>(wParam), reinterpret_cast<LPARAM>(text));
}

}  // namespace lbx::platform
