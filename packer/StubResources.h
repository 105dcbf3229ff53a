// What a packager changes in the Windows stub of a package: the program icon,
// the version information and the execution level that the manifest asks
// for. The stub's resource section is rewritten (packer/PeImage.h); its code
// stays as it was built.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "packer/IconFile.h"

namespace lbx {

// The program's icon group: the icon of the file, and of the main dialog.
inline constexpr std::uint16_t kProgramIconGroup = 101;

struct StubResourceEdits {
  std::vector<IconImage> icon;  // every image of the new program icon; none keeps the stub's
  std::vector<std::pair<std::string, std::string>> versionTexts;  // none: no version information
  bool elevate = false;  // ask for administrator rights (requireAdministrator)

  bool Any() const { return !icon.empty() || !versionTexts.empty() || elevate; }
};

// Applies the edits to the stub's bytes. Empty text on success (stub
// changed), else what stands in the way (stub unchanged).
std::string EditStubResources(std::vector<std::uint8_t>* stub, const StubResourceEdits& edits);

}  // namespace lbx
