// The ANSI code page of the system: character stepping, case rules, and the
// conversions at the edges where texts leave or enter lbx.
//
// On Windows these are the user32 and kernel32 character helpers of the system's
// code page. On Linux the ANSI code page is Windows-1252 (single-byte) and the OEM
// code page is CP437; terminals and file systems speak UTF-8.
#pragma once

#include <cstdint>

namespace lbx::platform {

// The next character after current (current itself at the terminator).
char* CharNext(const char* current);
// The character before current, never before start.
char* CharPrev(const char* start, const char* current);
// Upper-cases a terminated text in place by the rules of the ANSI code page.
void CharUpper(char* text);
// Case-insensitive comparison: negative, zero or positive. Zero means equal but for
// case on both systems; the order of other texts may differ between them.
int CompareTextNoCase(const char* a, const char* b);
// Converts length bytes of OEM text into ANSI text (the two may be the same buffer).
// On Linux a character that Windows-1252 lacks becomes "?".
void OemToAnsi(const char* oem, char* ansi, std::uint32_t length);

// Conversions between ANSI texts and the texts the operating system hands to a
// program or shows (the command line, the terminal): UTF-8 on Linux, the ANSI
// code page itself on Windows. Both always terminate within size bytes and
// return the length written; a character the ANSI code page lacks becomes "?".
std::uint32_t NativeToAnsi(const char* native, char* ansi, std::uint32_t size);
std::uint32_t AnsiToNative(const char* ansi, char* native, std::uint32_t size);

// Writes an ANSI text to standard output or standard error, converted for the terminal.
void WriteStandardOutput(const char* ansi);
void WriteStandardError(const char* ansi);
// True when standard error (error) or standard output is open. On Windows
// only a file or a pipe counts: a program of the GUI subsystem has neither
// unless its starter redirected it.
bool StandardStreamIsOpen(bool error);

}  // namespace lbx::platform
