/*
 * Splits the bytes of an icon file into separate images and builds or reads the group directory
 * that ties such images together as resources. Both directories start with the same 6 bytes, but a
 * file entry ends in a 32-bit offset where a group entry holds a 16-bit id. The parser reports
 * success as an empty text and failure as a phrase that can follow a file name. Group ids follow
 * the order of the images, so the images must be stored under the same consecutive ids.
 */
#include "packer/IconFile.h"

#include <algorithm>
#include <iterator>

#include "packer/BlockWriter.h"

namespace lbx {

namespace {

constexpr std::uint32_t kDirectorySize = 6;
constexpr std::uint32_t kFileEntrySize = 16;
constexpr std::uint32_t kGroupEntrySize = 14;
constexpr std::uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// Neither reader checks bounds; the caller must have made sure that the bytes exist.
std::uint16_t Le16(const std::vector<std::uint8_t>& b, std::size_t at) {
  return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}

std::uint32_t Le32(const std::vector<std::uint8_t>& b, std::size_t at) {
  return static_cast<std::uint32_t>(Le16(b, at)) | (static_cast<std::uint32_t>(Le16(b, at + 2)) << 16);
}

}  // namespace

std::string ReadIconFile(const std::vector<std::uint8_t>& file, std::vector<IconImage>* images) {
  // When a later image fails, the earlier ones stay in the list, so only an empty return text
  // means a complete result.
  images->clear();
  if (file.size() < kDirectorySize || Le16(file, 0) != 0 || Le16(file, 2) != 1) {
    return "is not an icon file (.ico)";
  }
  const std::uint32_t count = Le16(file, 4);
  if (count == 0) return "holds no image";
  // Dividing the space after the header counts whole entries: 38 bytes give (38 - 6) / 16 = 2, so
  // a count of 3 is refused.
  if ((file.size() - kDirectorySize) / kFileEntrySize < count) return "is cut short in its directory";
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::size_t entry = kDirectorySize + i * kFileEntrySize;
    const std::uint32_t size = Le32(file, entry + 8);
    const std::uint32_t offset = Le32(file, entry + 12);
    const std::string which = "image " + std::to_string(i + 1);
    // Testing offset first keeps the subtraction from wrapping, and no sum of offset and size is
    // formed that could overflow 32 bits.
    if (offset > file.size() || file.size() - offset < size) return "is cut short: " + which + " lies beyond its end";
    IconImage image;
    // Kept as stored: in a single byte, 0 stands for 256 pixels.
    image.width = file[entry];
    image.height = file[entry + 1];
    image.colorCount = file[entry + 2];
    image.planes = Le16(file, entry + 4);
    image.bitCount = Le16(file, entry + 6);
    image.data.assign(file.begin() + offset, file.begin() + offset + size);
    // The size test comes first so that the comparison never runs past short data.
    image.png = size >= sizeof kPngSignature &&
                std::equal(std::begin(kPngSignature), std::end(kPngSignature), image.data.begin());
    // A bitmap image begins with its 40-byte info header (or a later, longer form).
    if (!image.png && (size < 40 || Le32(image.data, 0) < 40 || Le32(image.data, 0) > size)) {
      return "has an image that is neither a bitmap nor a PNG image (" + which + ")";
    }
    // A PNG entry may leave its depth at 0; the group entry then gets 32 instead.
    if (image.png && image.bitCount == 0) image.bitCount = 32;
    images->push_back(std::move(image));
  }
  return {};
}

std::vector<std::uint8_t> IconGroupResource(const std::vector<IconImage>& images, std::uint16_t firstId) {
  ByteVector group;
  AppendLe16(group, 0);
  AppendLe16(group, 1);
  AppendLe16(group, static_cast<std::uint16_t>(images.size()));
  for (std::size_t i = 0; i < images.size(); ++i) {
    const IconImage& image = images[i];
    group.push_back(image.width);
    group.push_back(image.height);
    group.push_back(image.colorCount);
    group.push_back(0);
    AppendLe16(group, image.planes);
    AppendLe16(group, image.bitCount);
    AppendLe32(group, static_cast<std::uint32_t>(image.data.size()));
    // With firstId 5, three images get 5, 6 and 7; the last id has to fit 16 bits.
    AppendLe16(group, static_cast<std::uint16_t>(firstId + i));
  }
  return group;
}

std::vector<std::uint16_t> IconGroupMembers(const std::vector<std::uint8_t>& group) {
  std::vector<std::uint16_t> members;
  if (group.size() < kDirectorySize) return members;
  const std::uint32_t count = Le16(group, 4);
  // The stated count is not relied on: a 34-byte group claiming 3 entries yields 2 ids, since the
  // third would need 48 bytes.
  for (std::uint32_t i = 0; i < count && kDirectorySize + (i + 1) * kGroupEntrySize <= group.size(); ++i) {
    // The id follows four single bytes, two 16-bit fields and the 32-bit size, hence 12.
    members.push_back(Le16(group, kDirectorySize + i * kGroupEntrySize + 12));
  }
  return members;
}

}  // namespace lbx
