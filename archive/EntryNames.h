// How a stored entry name becomes the name the extractor works with: cut to
// 270 bytes, converted from the OEM code page when flagged, folder names ended
// with a backslash, drive and server roots dropped, slashes turned into
// backslashes, "." and ".." steps removed, leading separators dropped and
// characters that no file name may hold replaced by '_'.
#pragma once

#include <cstdint>

namespace lbx {

// Fills name (272 bytes, zeroed here) from length stored bytes. oemName: the
// bytes are in the OEM code page; folder: the name is that of a folder entry.
// Returns the number of stored bytes kept (at most 270).
std::uint32_t NormaliseEntryName(char* name, const std::uint8_t* stored, std::uint32_t length, bool oemName,
                                 bool folder);

// The cleaning steps alone, in place, on a name whose separators are
// backslashes: ".." steps, leading "." steps and separators, and the
// replacement of control characters and ? * > < " | from the second
// character on.
void CleanEntryName(char* name);

}  // namespace lbx
