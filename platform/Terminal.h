// The terminal as the Linux self-extractor uses it for its dialogs: whether
// standard error shows on one (a progress line that rewrites itself only makes
// sense there), and Ctrl+C taken as the dialog's Cancel instead of ending the
// process in the middle of a file.
#pragma once

namespace lbx::platform {

// True when standard error is a terminal (a console on Windows).
bool StandardErrorIsTerminal();

// From now on an interrupt (Ctrl+C; SIGINT on Linux, the console's Ctrl+C
// event on Windows) no longer ends the process but is only noted. A read from
// the terminal that it interrupts ends as at the end of the input.
void CatchInterrupt();

// True once an interrupt has been noted since CatchInterrupt.
bool InterruptRequested();

}  // namespace lbx::platform
