#include "packer/VolumeNaming.h"

#include "startup/PathHelpers.h"

namespace lbx {

std::string VolumeExtension(std::uint32_t counter) {
  const std::string digits = std::to_string(counter);
  if (counter < 10) return ".00" + digits;
  if (counter < 100) return ".0" + digits;
  return "." + digits;
}

std::string VolumePath(const std::string& firstVolume, std::uint32_t counter) {
  if (counter == 0) return firstVolume;
  // The name part is found by the path rules (last backslash, else a drive
  // colon), which step by characters of the code page; a dot is never the
  // second byte of a double-byte character, so the extension is found by bytes.
  const std::size_t nameStart = static_cast<std::size_t>(FileNamePart(firstVolume.c_str()) - firstVolume.c_str());
  std::string path = firstVolume;
  const std::size_t dot = path.rfind('.');
  if (dot != std::string::npos && dot >= nameStart) path.resize(dot);
  return path + VolumeExtension(counter);
}

}  // namespace lbx
