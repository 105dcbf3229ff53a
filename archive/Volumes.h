// Names of the volume files of a multi-volume archive, as the reader builds
// them: volume k (the k-th file after the first) replaces the extension of the
// file name with ".00k", ".0kk" or ".kkk" (four digits from 1000 on), or
// appends it to a name without extension; the folder stays as it is.
#pragma once

#include <cstdint>

namespace lbx {

// The path of the volume that follows archivePath when counter is the new
// volume counter, into out (272 bytes).
void MakeVolumeName(const char* archivePath, std::uint32_t counter, char* out);

}  // namespace lbx
