// The one extraction pass that both run modes share, and the callback table
// every pass installs.
#pragma once

#include "startup/ResultCode.h"

namespace lbx {

// Extracts every entry of the archive in gSession.programPath into folder
// (with the stored folders below it) and returns the pass's result. A
// broken digital signature does not stop it; replace decisions come through
// the replace query.
ResultCode RunExtractionPass(const char* folder);

// Hands the extractor a fresh callback table: the six callbacks of the user
// interface (file start, the two passwords, progress, replace query, next
// volume), every user value 0 and every other slot empty.
void InstallCallbacks();

}  // namespace lbx
