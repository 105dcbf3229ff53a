// The window helpers of the main dialog that the query dialogs share.
#pragma once

#include "platform/MessageBox.h"

namespace lbx {

// Moves window so that it is centred over reference (the desktop when
// reference is null), kept on the screen; size, z-order and the active window
// stay as they are.
void CenterWindow(platform::WindowHandle window, platform::WindowHandle reference);

// The shell's folder browser owned by owner with title, opening at the folder
// in path (272 bytes): 1 with the chosen folder in path, or 0 when the user
// cancelled (path unchanged).
int BrowseForFolder(platform::WindowHandle owner, char* path, const char* title);

}  // namespace lbx
