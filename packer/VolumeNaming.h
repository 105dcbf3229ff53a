// Names of the volume files of a multi-volume archive.
//
// The first volume keeps the name the archive was given; volume k (k >= 1, the
// k-th file after the first) replaces the extension of that name with ".00k",
// ".0kk" or ".k..." (at least three digits), or appends it when the name has no
// extension. "set.lbx" is followed by "set.001", "set.002", ...
#pragma once

#include <cstdint>
#include <string>

namespace lbx {

// ".001" for 1, ".010" for 10, ".100" for 100, ".1000" for 1000.
std::string VolumeExtension(std::uint32_t counter);

// The path of volume counter (0 gives firstVolume itself). Only the file name
// part is changed: a dot in a folder name is not taken for an extension.
std::string VolumePath(const std::string& firstVolume, std::uint32_t counter);

}  // namespace lbx
