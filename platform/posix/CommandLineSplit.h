// Splitting a parameter text into arguments the way a Windows program splits its
// command line (the CommandLineToArgvW rules), so that a program started on
// Linux receives the same arguments it would on Windows. Private to
// platform/posix.
//
//   - Spaces and tabs outside quotation marks separate arguments.
//   - A quotation mark starts or ends a quoted part; inside one, spaces belong
//     to the argument. Two quotation marks inside a quoted part give one literal
//     quotation mark and end the quoted part.
//   - 2n backslashes before a quotation mark give n backslashes, and the mark
//     quotes; 2n + 1 backslashes give n backslashes and a literal mark.
//   - Backslashes anywhere else are ordinary characters.
//
// Every argument is handled like these; the special rule Windows has for the
// program name does not apply, because the text holds parameters only.
#pragma once

#include <cstddef>

namespace lbx::platform::posix {

// Splits text into at most maxArguments terminated arguments stored in storage
// (storageSize bytes; the length of text plus one per argument always
// suffices). arguments receives pointers into storage. Returns the number of
// arguments, or -1 when storage or the argument array is too small.
int SplitCommandLine(const char* text, char* storage, std::size_t storageSize, char** arguments,
                     int maxArguments);

}  // namespace lbx::platform::posix
