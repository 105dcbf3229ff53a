// UTF-16 texts stored in archives (comments), turned into the ANSI code page
// that the rest of lbx works in.
#pragma once

#include <cstdint>

namespace lbx::platform {

// Converts count UTF-16LE code units, given as bytes (2 * count of them, any
// alignment), into ANSI text as WideCharToMultiByte with the ANSI code page
// does: characters the code page lacks become "?". Writes at most size bytes
// and no terminator; returns the number of bytes written.
std::uint32_t WideToAnsi(const std::uint8_t* utf16le, std::uint32_t count, char* ansi, std::uint32_t size);

}  // namespace lbx::platform
