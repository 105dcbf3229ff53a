// The packager's readers of Windows program files and icon files: the first
// byte chooses. 0: the rest is an icon file (ReadIconFile). Otherwise the rest
// is a stub whose resources are read, edited (icon, version information,
// elevation) and written back; an edit that succeeds must leave a file whose
// resources read again, with the edits in them.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "packer/IconFile.h"
#include "packer/PeImage.h"
#include "packer/ResourceTable.h"
#include "packer/StubResources.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::vector<std::uint8_t> rest(data + 1, data + size);
  if (data[0] == 0) {
    std::vector<lbx::IconImage> images;
    if (lbx::ReadIconFile(rest, &images).empty()) {
      (void)lbx::IconGroupMembers(lbx::IconGroupResource(images, 1));
    }
    return 0;
  }
  std::vector<std::uint8_t> stub = rest;
  lbx::StubResourceEdits edits;
  lbx::IconImage image;
  image.width = 16;
  image.height = 16;
  image.data.assign(60, 0x28);
  edits.icon.push_back(image);
  edits.versionTexts = {{"ProductName", "Fuzz"}, {"FileVersion", "1.2.3.4"}};
  edits.elevate = (data[0] & 1) != 0;
  if (!lbx::EditStubResources(&stub, edits).empty()) return 0;
  lbx::PeResourceSection section;
  if (!lbx::ReadPeResourceSection(stub, &section).empty()) std::abort();
  lbx::ResourceTable table;
  if (!lbx::ReadResourceTable(section, &table).empty()) std::abort();
  if (table.Find(lbx::kResourceVersion, 1) == nullptr || table.Find(lbx::kResourceGroupIcon, 101) == nullptr) {
    std::abort();
  }
  return 0;
}
