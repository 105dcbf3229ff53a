#include "packer/PeImage.h"

#include <algorithm>
#include <cstring>

namespace lbx {

namespace {

constexpr std::uint32_t kResourceDirectory = 2;
constexpr std::uint32_t kSecurityDirectory = 4;
constexpr std::uint32_t kSectionHeaderSize = 40;

std::uint16_t Le16(const std::vector<std::uint8_t>& b, std::size_t at) {
  return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}

std::uint32_t Le32(const std::vector<std::uint8_t>& b, std::size_t at) {
  return static_cast<std::uint32_t>(b[at]) | (static_cast<std::uint32_t>(b[at + 1]) << 8) |
         (static_cast<std::uint32_t>(b[at + 2]) << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
}

void Put32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) b[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
}

std::uint64_t AlignUp(std::uint64_t value, std::uint32_t alignment) {
  return (value + alignment - 1) / alignment * alignment;
}

struct Section {
  std::size_t header = 0;  // file offset of its section header
  std::string name;
  std::uint32_t virtualSize = 0;
  std::uint32_t rva = 0;
  std::uint32_t rawSize = 0;
  std::uint32_t rawOffset = 0;
};

struct Layout {
  std::size_t coffHeader = 0;
  std::size_t optionalHeader = 0;
  std::uint32_t sectionAlignment = 0;
  std::uint32_t fileAlignment = 0;
  std::size_t checksum = 0;
  std::size_t sizeOfImage = 0;
  std::size_t sizeOfInitializedData = 0;
  std::size_t directories = 0;
  std::uint32_t directoryCount = 0;
  std::vector<Section> sections;
  int resource = -1;  // index into sections
};

std::string ReadLayout(const std::vector<std::uint8_t>& image, Layout* layout) {
  const char* notPe = "the stub is not a Windows program file";
  if (image.size() < 0x40 || image[0] != 'M' || image[1] != 'Z') return notPe;
  const std::size_t pe = Le32(image, 0x3C);
  if (pe > image.size() || image.size() - pe < 24 || std::memcmp(image.data() + pe, "PE\0\0", 4) != 0) return notPe;
  layout->coffHeader = pe + 4;
  const std::uint32_t sectionCount = Le16(image, layout->coffHeader + 2);
  const std::uint32_t optionalSize = Le16(image, layout->coffHeader + 16);
  layout->optionalHeader = layout->coffHeader + 20;
  const std::size_t optional = layout->optionalHeader;
  if (image.size() - optional < optionalSize || optionalSize < 2) return notPe;
  const std::uint16_t magic = Le16(image, optional);
  std::size_t directoryField = 0;
  if (magic == 0x20B) {
    directoryField = 108;  // PE32+
  } else if (magic == 0x10B) {
    directoryField = 92;  // PE32
  } else {
    return notPe;
  }
  if (optionalSize < directoryField + 4) return notPe;
  layout->sectionAlignment = Le32(image, optional + 32);
  layout->fileAlignment = Le32(image, optional + 36);
  layout->sizeOfInitializedData = optional + 8;
  layout->sizeOfImage = optional + 56;
  layout->checksum = optional + 64;
  layout->directoryCount = Le32(image, optional + directoryField);
  layout->directories = optional + directoryField + 4;
  if (layout->directoryCount > 16 || (optionalSize - directoryField - 4) / 8 < layout->directoryCount) return notPe;
  if (layout->fileAlignment == 0 || layout->sectionAlignment == 0 || layout->fileAlignment > 0x10000 ||
      layout->sectionAlignment > 0x10000000) {
    return notPe;
  }
  const std::size_t table = optional + optionalSize;
  if ((image.size() - table) / kSectionHeaderSize < sectionCount) return notPe;
  for (std::uint32_t i = 0; i < sectionCount; ++i) {
    Section s;
    s.header = table + i * kSectionHeaderSize;
    const auto name = image.begin() + static_cast<std::ptrdiff_t>(s.header);
    s.name.assign(name, std::find(name, name + 8, 0));
    s.virtualSize = Le32(image, s.header + 8);
    s.rva = Le32(image, s.header + 12);
    s.rawSize = Le32(image, s.header + 16);
    s.rawOffset = Le32(image, s.header + 20);
    if (s.rawSize != 0 && (s.rawOffset > image.size() || image.size() - s.rawOffset < s.rawSize)) return notPe;
    if (s.rawSize == 0) s.rawOffset = 0;  // nothing in the file: its offset means nothing
    layout->sections.push_back(s);
  }
  if (layout->directoryCount <= kResourceDirectory) return "the stub has no resources";
  const std::uint32_t resourceRva = Le32(image, layout->directories + 8 * kResourceDirectory);
  if (resourceRva == 0) return "the stub has no resources";
  for (std::size_t i = 0; i < layout->sections.size(); ++i) {
    if (layout->sections[i].rva == resourceRva) layout->resource = static_cast<int>(i);
  }
  if (layout->resource < 0) return "the stub's resources do not begin a section of their own";
  if (layout->sections[static_cast<std::size_t>(layout->resource)].rawSize == 0) return "the stub has no resources";
  if (layout->directoryCount > kSecurityDirectory &&
      Le32(image, layout->directories + 8 * kSecurityDirectory + 4) != 0) {
    return "the stub carries a signature of its own; sign the package instead";
  }
  return {};
}

}  // namespace

std::uint32_t PeChecksum(const std::vector<std::uint8_t>& image, std::size_t checksumOffset) {
  std::uint64_t sum = 0;
  for (std::size_t i = 0; i < image.size(); i += 2) {
    if (i == checksumOffset || i == checksumOffset + 2) continue;
    std::uint32_t word = image[i];
    if (i + 1 < image.size()) word |= static_cast<std::uint32_t>(image[i + 1]) << 8;
    sum += word;
    sum = (sum & 0xFFFF) + (sum >> 16);
  }
  sum = (sum & 0xFFFF) + (sum >> 16);
  return static_cast<std::uint32_t>(sum + image.size());
}

std::string ReadPeResourceSection(const std::vector<std::uint8_t>& image, PeResourceSection* section) {
  Layout layout;
  const std::string problem = ReadLayout(image, &layout);
  if (!problem.empty()) return problem;
  const Section& s = layout.sections[static_cast<std::size_t>(layout.resource)];
  section->rva = s.rva;
  // What the file holds of the section (the rest of a larger virtual size is
  // zeros, where no resource can be).
  const std::uint32_t size = s.virtualSize != 0 ? std::min(s.virtualSize, s.rawSize) : s.rawSize;
  section->bytes.assign(image.begin() + s.rawOffset, image.begin() + s.rawOffset + size);
  return {};
}

std::string ReplacePeResourceSection(std::vector<std::uint8_t>* image, const std::vector<std::uint8_t>& bytes) {
  Layout layout;
  const std::string problem = ReadLayout(*image, &layout);
  if (!problem.empty()) return problem;
  const Section rsrc = layout.sections[static_cast<std::size_t>(layout.resource)];
  const std::uint64_t oldRawEnd = static_cast<std::uint64_t>(rsrc.rawOffset) + rsrc.rawSize;
  // Sections behind the resources: only the base relocations may move.
  std::vector<std::size_t> moved;
  for (std::size_t i = 0; i < layout.sections.size(); ++i) {
    const Section& s = layout.sections[i];
    if (s.rva < rsrc.rva && s.rawSize != 0 && static_cast<std::uint64_t>(s.rawOffset) + s.rawSize > rsrc.rawOffset) {
      return "the stub's section " + s.name + " lies behind its resources in the file";
    }
    if (s.rva <= rsrc.rva) continue;
    if (s.name != ".reloc") {
      return "the stub's section " + s.name + " lies behind its resources and cannot be moved";
    }
    if (s.rawSize != 0 && s.rawOffset < oldRawEnd) return "the stub's sections overlap";
    moved.push_back(i);
  }

  const std::uint64_t newRawSize = AlignUp(bytes.size(), layout.fileAlignment);
  const std::uint64_t rsrcStart = rsrc.rva;
  const std::uint64_t oldVirtualEnd =
      AlignUp(rsrcStart + std::max(rsrc.virtualSize, rsrc.rawSize), layout.sectionAlignment);
  const std::uint64_t newVirtualEnd = AlignUp(rsrcStart + bytes.size(), layout.sectionAlignment);
  if (newVirtualEnd > 0x7FFFFFFF || newRawSize > 0x7FFFFFFF) return "the resources would be too large";
  const std::int64_t fileDelta = static_cast<std::int64_t>(newRawSize) - static_cast<std::int64_t>(rsrc.rawSize);
  const std::int64_t rvaDelta = static_cast<std::int64_t>(newVirtualEnd) - static_cast<std::int64_t>(oldVirtualEnd);

  std::vector<std::uint8_t> out(image->begin(), image->begin() + rsrc.rawOffset);
  out.insert(out.end(), bytes.begin(), bytes.end());
  out.resize(static_cast<std::size_t>(rsrc.rawOffset + newRawSize), 0);
  out.insert(out.end(), image->begin() + static_cast<std::ptrdiff_t>(oldRawEnd), image->end());

  Put32(out, rsrc.header + 8, static_cast<std::uint32_t>(bytes.size()));
  Put32(out, rsrc.header + 16, static_cast<std::uint32_t>(newRawSize));
  std::uint64_t imageEnd = newVirtualEnd;
  for (const std::size_t i : moved) {
    const Section& s = layout.sections[i];
    const auto newRva = static_cast<std::uint32_t>(static_cast<std::int64_t>(s.rva) + rvaDelta);
    // The data directories that point into the section move with it.
    for (std::uint32_t d = 0; d < layout.directoryCount; ++d) {
      const std::size_t at = layout.directories + 8 * d;
      const std::uint32_t rva = Le32(out, at);
      if (d != kSecurityDirectory && rva >= s.rva && rva < s.rva + std::max(s.virtualSize, s.rawSize)) {
        Put32(out, at, static_cast<std::uint32_t>(static_cast<std::int64_t>(rva) + rvaDelta));
      }
    }
    Put32(out, s.header + 12, newRva);
    if (s.rawSize != 0) {
      Put32(out, s.header + 20, static_cast<std::uint32_t>(static_cast<std::int64_t>(s.rawOffset) + fileDelta));
    }
    imageEnd = std::max(imageEnd, AlignUp(static_cast<std::uint64_t>(newRva) + std::max(s.virtualSize, s.rawSize),
                                          layout.sectionAlignment));
  }
  for (const Section& s : layout.sections) {
    if (s.rva < rsrc.rva) {
      const std::uint64_t end = static_cast<std::uint64_t>(s.rva) + s.virtualSize;
      imageEnd = std::max(imageEnd, AlignUp(end, layout.sectionAlignment));
    }
  }
  Put32(out, layout.directories + 8 * kResourceDirectory + 4, static_cast<std::uint32_t>(bytes.size()));
  Put32(out, layout.sizeOfImage, static_cast<std::uint32_t>(imageEnd));
  const std::uint32_t initialized = Le32(out, layout.sizeOfInitializedData);
  Put32(out, layout.sizeOfInitializedData,
        static_cast<std::uint32_t>(static_cast<std::int64_t>(initialized) + fileDelta));
  // A symbol table behind the resources (none in a stripped stub) moves too.
  const std::uint32_t symbols = Le32(out, layout.coffHeader + 8);
  if (symbols != 0 && symbols >= oldRawEnd) {
    Put32(out, layout.coffHeader + 8, static_cast<std::uint32_t>(static_cast<std::int64_t>(symbols) + fileDelta));
  }
  Put32(out, layout.checksum, PeChecksum(out, layout.checksum));
  *image = std::move(out);
  return {};
}

}  // namespace lbx
