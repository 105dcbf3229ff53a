// The size and last-modified text that the replace question shows for each
// of the two files it compares.
#pragma once

#include <cstdint>

#include "platform/FileSystem.h"

namespace lbx {

// The file texts are cut to this size.
inline constexpr std::uint32_t kFileInfoTextSize = 260;

// Formats file's size and last-write time with bytesFormat (below 1024 bytes)
// or kbFormat (from 1024 bytes on, the size in whole KB), both read by the
// insert rules: %1 the local date in the user's long date format, %2 the local
// time without seconds, %3 the number. Cut to size.
void FormatFileInfoText(const platform::FindData& file, const char* bytesFormat, const char* kbFormat, char* out,
                        std::uint32_t size);

}  // namespace lbx
