// What the final result of a run becomes for the person who started it: the
// process exit code and the message text. The self-extractor and the lbx
// command line share both, so a failure reads and ends alike in either.
#pragma once

#include <cstdint>

#include "startup/ResultCode.h"

namespace lbx {

// 0 for success; 9 cancelled; 5 file access; 7 memory; 6 disk full; 4 damaged
// data (unknown method, CRC, invalid data); 3 not an archive; 8 for the rest.
std::uint32_t ResultToExitCode(ResultCode result);

// The number of the language text that reports result (35 to 44).
int ResultMessageTextNumber(ResultCode result);

// The message for result from the loaded language table, formatted as its
// text asks: 28007 with the name of the program that could not be started,
// the texts without a code of their own with result and programName (the
// file-name part of the archive or package). Cut to size.
void FormatResultMessage(ResultCode result, const char* runProgramName, const char* programName, char* out,
                         std::uint32_t size);

}  // namespace lbx
