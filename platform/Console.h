// Questions on the terminal: whether one is there to answer them, and reading
// one answer line, with or without echo (a password is typed unseen).
#pragma once

#include <cstdint>

namespace lbx::platform {

// True when standard input is a terminal (a console on Windows), so a person
// can be asked; false for a pipe, a file or no input at all.
bool StandardInputIsTerminal();

// Reads one line from standard input into ansi (ANSI code page, terminated,
// cut to size - 1 characters), without its line break. With echo false a
// terminal does not show what is typed, but the line break still shows, so
// that the next output starts on a line of its own.
// False at the end of the input or on a read error.
bool ReadStandardInputLine(char* ansi, std::uint32_t size, bool echo);

}  // namespace lbx::platform
