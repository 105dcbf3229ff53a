// Windows-1252 (the ANSI code page on Linux), CP437 (the OEM code page) and
// UTF-8, which the Linux file system and terminal speak. Private to platform/posix.
#pragma once

#include <cstddef>
#include <cstdint>

namespace lbx::platform::posix {

// The Unicode character of a Windows-1252 byte. The five bytes that 1252 leaves
// unassigned (0x81, 0x8D, 0x8F, 0x90, 0x9D) stand for the C1 controls of the same
// value, as Windows converts them, so every byte survives a round trip.
std::uint32_t AnsiToUnicode(unsigned char byte);
// The Windows-1252 byte of a Unicode character, or '?' when 1252 lacks it.
unsigned char UnicodeToAnsi(std::uint32_t character);

// The Windows-1252 character that a CP437 byte shows: the same character where
// 1252 has it, '?' for the rest (box drawing, most Greek letters, mathematical
// signs). Bytes below 0x80 are ASCII in both.
unsigned char OemByteToAnsi(unsigned char byte);

// Upper case of one Windows-1252 byte: a-z, the accented letters 0xE0-0xFE (not
// the division sign 0xF7), and the pairs š/Š, œ/Œ, ž/Ž and ÿ/Ÿ. ß and µ have no
// upper case within 1252 and stay.
unsigned char AnsiUpper(unsigned char byte);

// Encodes one character as UTF-8 into out (room for 4 bytes); returns the length.
std::size_t EncodeUtf8(std::uint32_t character, char* out);
// Decodes one UTF-8 character from text (at most available bytes). Returns the
// bytes used (at least 1); a malformed sequence yields one byte and character
// 0xFFFFFFFF, which UnicodeToAnsi turns into '?'.
std::size_t DecodeUtf8(const char* text, std::size_t available, std::uint32_t* character);

// Converts a terminated ANSI text to UTF-8. Writes whole characters only and
// always terminates within size (size > 0). Returns the length written; *complete
// tells whether the whole text fitted.
std::size_t AnsiToUtf8(const char* ansi, char* out, std::size_t size, bool* complete);
// Converts a terminated UTF-8 text to ANSI ('?' for what 1252 lacks), terminated
// within size (size > 0). Returns the full length the ANSI text needs, which is
// larger than what was written when it did not fit.
std::size_t Utf8ToAnsi(const char* utf8, char* out, std::size_t size);

}  // namespace lbx::platform::posix
