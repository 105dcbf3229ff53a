// lbx sfx: builds a self-extracting package, the stub program followed by a
// settings block and an archive of the named files and folders.
//
//   lbx sfx PACKAGE PATH... [package options] [lbx a switches]
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace lbx {

// The arguments after "sfx" (ANSI texts). Returns the process exit code.
std::uint32_t RunSfx(const std::vector<std::string>& arguments);

}  // namespace lbx
