// The terminal as the Linux self-extractor uses it for its dialogs: whether
// standard error shows on one (a progress line that rewrites itself only makes
// sense there), Ctrl+C taken as the dialog's Cancel instead of ending the
// process in the middle of a file, and reading an answer that Ctrl+C ends.
#pragma once

#include <cstdint>

namespace lbx::platform {

// True when standard error is a terminal (a console on Windows).
bool StandardErrorIsTerminal();

// From now on an interrupt (Ctrl+C; SIGINT on Linux, the console's Ctrl+C
// event on Windows) no longer ends the process but is only noted. A read from
// the terminal that it interrupts ends as at the end of the input.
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
