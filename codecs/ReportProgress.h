// The progress report every decoder makes after a stretch of output.
#pragma once

#include "codecs/DecodeContext.h"

namespace lbx {

// Calls OnProgress with the entry's percentage (producedBytes of unpackedSize,
// capped at 100) and lastChunkSize. Returns 1 to go on; a reply other than 1
// sets 28001 and returns 0. Without a callback: 1.
int ReportProgress(DecodeContext& context);

}  // namespace lbx
