// Window services that the self-extractor's run modes need: the desktop as the
// owner of a started program, the message pump that keeps the main dialog
// responsive during a pass, and the progress update sent to a dialog's control.
// On Linux there are no windows: the pump does nothing and no update arrives.
#pragma once

#include <cstdint>

#include "platform/MessageBox.h"

namespace lbx::platform {

// The desktop window (none on Linux).
WindowHandle GetDesktopWindow();

// Dispatches every message waiting in the thread's queue and returns when it
// is empty.
void PumpMessages();

// Sends WM_SETTEXT with wParam and text to control itemId of dialog; nothing
// happens when there is no dialog or no such control. Returns the control's reply.
std::intptr_t SendItemSetText(WindowHandle dialog, int itemId, std::uintptr_t wParam, const char* text);

}  // namespace lbx::platform
