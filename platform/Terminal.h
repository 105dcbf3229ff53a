// The terminal as the Linux self-extractor and lbx use it: whether standard
// error shows on one (a progress line that rewrites itself only makes sense
// there), Ctrl+C (and a request to terminate) taken as Cancel instead of
// ending the process in the middle of a file, and reading an answer that
// Ctrl+C ends.
#pragma once

#include <cstdint>

namespace lbx::platform {

// True when standard error is a terminal (a console on Windows).
bool StandardErrorIsTerminal();

// From now on an interrupt (Ctrl+C or a request to terminate: SIGINT and
// SIGTERM on Linux, the console's Ctrl+C and Ctrl+Break events on Windows) no
// longer ends the process but is only noted; the handler does nothing else,
// so it is safe whenever it comes. Whoever polls InterruptRequested stops the
// work the way Cancel does. A read from the terminal that it interrupts ends
// as at the end of the input. A second Ctrl+C (or the same signal again) ends
// the process as before.
void CatchInterrupt();

// True once an interrupt has been noted since CatchInterrupt.
bool InterruptRequested();

enum class TerminalRead : std::uint32_t {
  Line,         // ansi holds the line
  End,          // the input ended (or failed) before a line break
  Interrupted,  // an interrupt has been noted, before or while waiting
};

// Reads one line from standard input into ansi (ANSI code page, terminated,
// cut to size - 1 characters), without its line break; with echo false a
// terminal does not show what is typed. Unlike ReadStandardInputLine
// (platform/Console.h) the wait ends at once when an interrupt comes, however
// close to the start of the wait, and after one has been noted no line is read.
TerminalRead ReadTerminalLine(char* ansi, std::uint32_t size, bool echo);

}  // namespace lbx::platform
