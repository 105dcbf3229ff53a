// Printing for the command line: ANSI texts to standard output and standard
// error (converted for the terminal by the platform), and formatting of the
// printf-style texts of the language table.
#pragma once

#include <string>

namespace lbx {

void PrintOut(const std::string& ansi);
void PrintError(const std::string& ansi);

// A language text formatted with its arguments (its format is no literal, so
// the compiler cannot check it; the table's own rules fix the placeholders).
std::string FormatLoaded(const char* format, ...);

// A text of the language table with its trailing carriage return (the progress
// texts end with one, written "\r") turned into a line break.
std::string AsLine(std::string text);

}  // namespace lbx
