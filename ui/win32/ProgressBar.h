// The progress bar control on Windows (see ProgressBar.cpp).
#pragma once

#include "platform/MessageBox.h"

namespace lbx {

// Replaces the window procedure of the main dialog's static 1050 by the
// progress bar's, which passes every message it does not handle on to the
// static's own.
void AttachProgressBar(platform::WindowHandle control);

}  // namespace lbx
