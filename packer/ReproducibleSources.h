// Reproducible archives: with SOURCE_DATE_EPOCH set (seconds since 1970 UTC),
// the same tree gives the same bytes on any machine at any time.
//
//   - last-write times later than the epoch are clamped to it;
//   - creation and last-access times are left out (stored as zero, which an
//     extraction that restores the exact times leaves as the system sets them);
//   - the MS-DOS time of an entry is written in UTC, not in the packing
//     machine's time zone;
//   - the entries are sorted by their stored names, element by element in byte
//     order, so a folder still comes before what it holds and the order of the
//     command line or of the file system does not matter.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "packer/SourceScan.h"
#include "platform/FileSystem.h"

namespace lbx {

// The epoch from the variable's text: unset or empty gives no epoch; a text
// that is not a plain decimal number of seconds (up to year 9999) gives an
// error text in problem.
std::optional<std::uint64_t> ParseSourceDateEpoch(const char* text, std::string* problem);

// The epoch as a FILETIME (UTC) and as an MS-DOS date and time in UTC.
platform::FileTime EpochFileTime(std::uint64_t seconds);
std::uint32_t EpochDosDateTime(std::uint64_t seconds);

// Applies the rules above to a scan.
void MakeReproducible(std::uint64_t epochSeconds, SourceScanResult* scan);

}  // namespace lbx
