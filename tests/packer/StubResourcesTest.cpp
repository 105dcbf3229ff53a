// The Windows stub's resources rewritten: the section read back as it was
// written, the icon, version and manifest edits, the sections behind the
// resources moved and the headers kept consistent, and what is refused.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "packer/IconFile.h"
#include "packer/PeImage.h"
#include "packer/ResourceTable.h"
#include "packer/StubResources.h"
#include "packer/VersionResource.h"

namespace lbx {
namespace {

using Bytes = std::vector<std::uint8_t>;

std::uint32_t Le32(const Bytes& b, std::size_t at) {
  return static_cast<std::uint32_t>(b[at]) | (static_cast<std::uint32_t>(b[at + 1]) << 8) |
         (static_cast<std::uint32_t>(b[at + 2]) << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
}
std::uint16_t Le16(const Bytes& b, std::size_t at) { return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8)); }

std::string StubPath() {
  std::string path = LBX_TEST_WINDOWS_STUB;
#ifdef _WIN32
  if (!path.empty() && path[0] == '/') {
    path = "Z:" + path;
    for (char& c : path) c = c == '/' ? '\\' : c;
  }
#endif
  return path;
}

Bytes ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A section header by name: virtual size, address, raw size, raw offset.
struct SectionInfo {
  std::uint32_t virtualSize = 0, rva = 0, rawSize = 0, rawOffset = 0;
  bool found = false;
};
SectionInfo Section(const Bytes& image, const char* name) {
  const std::size_t pe = Le32(image, 0x3C);
  const std::size_t table = pe + 24 + Le16(image, pe + 20);
  for (std::uint32_t i = 0; i < Le16(image, pe + 6); ++i) {
    const std::size_t h = table + 40 * i;
    if (std::strncmp(reinterpret_cast<const char*>(image.data() + h), name, 8) == 0) {
      return {Le32(image, h + 8), Le32(image, h + 12), Le32(image, h + 16), Le32(image, h + 20), true};
    }
  }
  return {};
}
std::size_t OptionalHeader(const Bytes& image) { return Le32(image, 0x3C) + 24; }

// A bitmap image of an icon file: a 40-byte info header and pixels.
Bytes BitmapImage(std::uint8_t size, std::uint8_t fill) {
  Bytes image(40 + size * size * 4 + size * size / 8, fill);
  const std::uint32_t header[] = {40, size, 2u * size};
  for (int i = 0; i < 3; ++i) {
    for (int b = 0; b < 4; ++b) image[4 * i + b] = static_cast<std::uint8_t>(header[i] >> (8 * b));
  }
  return image;
}

Bytes PngImage(std::size_t size) {
  Bytes image = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  image.resize(size, 0x5A);
  return image;
}

// An icon file of the images: directory, entries, data.
Bytes IconFileOf(const std::vector<std::pair<std::uint8_t, Bytes>>& images) {
  Bytes file = {0, 0, 1, 0, static_cast<std::uint8_t>(images.size()), 0};
  std::uint32_t offset = static_cast<std::uint32_t>(6 + 16 * images.size());
  for (const auto& [size, data] : images) {
    const Bytes entry = {size, size, 0, 0, 1, 0, 32, 0};
    file.insert(file.end(), entry.begin(), entry.end());
    for (const std::uint32_t value : {static_cast<std::uint32_t>(data.size()), offset}) {
      for (int b = 0; b < 4; ++b) file.push_back(static_cast<std::uint8_t>(value >> (8 * b)));
    }
    offset += static_cast<std::uint32_t>(data.size());
  }
  for (const auto& image : images) file.insert(file.end(), image.second.begin(), image.second.end());
  return file;
}

class StubResourcesTest : public testing::Test {
 protected:
  void SetUp() override {
    if (!std::filesystem::exists(StubPath())) GTEST_SKIP() << "no Windows stub at " << StubPath();
    stub_ = ReadBytes(StubPath());
  }

  ResourceTable TableOf(const Bytes& image) {
    PeResourceSection section;
    EXPECT_EQ(ReadPeResourceSection(image, &section), "");
    ResourceTable table;
    EXPECT_EQ(ReadResourceTable(section, &table), "");
    return table;
  }

  Bytes stub_;
};

TEST_F(StubResourcesTest, TheSectionReadsBackAsWritten) {
  PeResourceSection section;
  ASSERT_EQ(ReadPeResourceSection(stub_, &section), "");
  ResourceTable table;
  ASSERT_EQ(ReadResourceTable(section, &table), "");
  ASSERT_NE(table.Find(kResourceGroupIcon, kProgramIconGroup), nullptr);
  ASSERT_NE(table.Find(kResourceManifest, 1), nullptr);
  ASSERT_NE(table.Find(5, 5001), nullptr);  // the main dialog

  Bytes image = stub_;
  ASSERT_EQ(ReplacePeResourceSection(&image, WriteResourceSection(table, section.rva)), "");
  const ResourceTable again = TableOf(image);
  ASSERT_EQ(again.resources.size(), table.resources.size());
  for (const Resource& resource : table.resources) {
    bool same = false;
    for (const Resource& other : again.resources) {
      same = same || (other.type == resource.type && other.name == resource.name &&
                      other.language == resource.language && other.data == resource.data);
    }
    EXPECT_TRUE(same) << "type " << resource.type.number << " name " << resource.name.number;
  }
  // The code and data in front of the resources are untouched.
  const SectionInfo rsrc = Section(stub_, ".rsrc");
  EXPECT_TRUE(std::equal(stub_.begin() + 0x400, stub_.begin() + rsrc.rawOffset, image.begin() + 0x400));
}

TEST_F(StubResourcesTest, AnIconWithPngImagesReplacesTheProgramIconOnly) {
  const ResourceTable before = TableOf(stub_);
  const std::vector<std::pair<std::uint8_t, Bytes>> images = {
      {16, BitmapImage(16, 0x11)}, {32, BitmapImage(32, 0x22)}, {0, PngImage(70000)}};
  StubResourceEdits edits;
  ASSERT_EQ(ReadIconFile(IconFileOf(images), &edits.icon), "");
  ASSERT_EQ(edits.icon.size(), 3u);
  EXPECT_TRUE(edits.icon[2].png);
  Bytes image = stub_;
  ASSERT_EQ(EditStubResources(&image, edits), "");

  ResourceTable after = TableOf(image);
  const Resource* group = after.Find(kResourceGroupIcon, kProgramIconGroup);
  ASSERT_NE(group, nullptr);
  const std::vector<std::uint16_t> members = IconGroupMembers(group->data);
  ASSERT_EQ(members.size(), 3u);
  for (std::size_t i = 0; i < members.size(); ++i) {
    const Resource* icon = after.Find(kResourceIcon, members[i]);
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->data, images[i].second);
    EXPECT_EQ(group->data[6 + 14 * i], images[i].first) << "width";
    EXPECT_EQ(Le32(group->data, 6 + 14 * i + 8), images[i].second.size());
  }
  // The query dialogs' icons stay, the old program images go.
  const Resource* oldGroup = const_cast<ResourceTable&>(before).Find(kResourceGroupIcon, kProgramIconGroup);
  for (const std::uint16_t old : IconGroupMembers(oldGroup->data)) EXPECT_EQ(after.Find(kResourceIcon, old), nullptr);
  for (const std::uint16_t other : {102, 103, 104}) {
    const Resource* kept = after.Find(kResourceGroupIcon, other);
    ASSERT_NE(kept, nullptr);
    for (const std::uint16_t id : IconGroupMembers(kept->data)) EXPECT_NE(after.Find(kResourceIcon, id), nullptr);
  }

  // The section grew past the base relocations, which moved behind it; the
  // headers say so.
  const SectionInfo rsrc = Section(image, ".rsrc");
  const SectionInfo reloc = Section(image, ".reloc");
  const SectionInfo oldReloc = Section(stub_, ".reloc");
  ASSERT_TRUE(reloc.found);
  EXPECT_GT(rsrc.virtualSize, 70000u);
  EXPECT_GE(reloc.rva, rsrc.rva + rsrc.virtualSize);
  EXPECT_EQ(reloc.rawOffset, rsrc.rawOffset + rsrc.rawSize);
  EXPECT_TRUE(std::equal(stub_.begin() + oldReloc.rawOffset, stub_.begin() + oldReloc.rawOffset + oldReloc.rawSize,
                         image.begin() + reloc.rawOffset));
  const std::size_t optional = OptionalHeader(image);
  const std::size_t directories = optional + (Le16(image, optional) == 0x20B ? 112 : 96);
  EXPECT_EQ(Le32(image, directories + 8 * 2), rsrc.rva);
  EXPECT_EQ(Le32(image, directories + 8 * 2 + 4), rsrc.virtualSize);
  EXPECT_EQ(Le32(image, directories + 8 * 5), reloc.rva);
  EXPECT_EQ(Le32(image, optional + 56), (reloc.rva + reloc.virtualSize + 0xFFFu) & ~0xFFFu);  // SizeOfImage
  EXPECT_EQ(Le32(image, optional + 64), PeChecksum(image, optional + 64));
  EXPECT_EQ(image.size(), stub_.size() + (rsrc.rawSize - Section(stub_, ".rsrc").rawSize));
}

TEST_F(StubResourcesTest, VersionInformationAndElevation) {
  StubResourceEdits edits;
  for (const char* text : {"FileDescription=Demo installer", "ProductName=Demo", "FileVersion=1.2.3.4",
                           "ProductVersion=2.5-beta", "CompanyName=Example \x80 Ltd"}) {
    ASSERT_EQ(AddVersionText(text, &edits.versionTexts), "") << text;
  }
  edits.elevate = true;
  Bytes image = stub_;
  ASSERT_EQ(EditStubResources(&image, edits), "");
  ResourceTable table = TableOf(image);
  const Resource* version = table.Find(kResourceVersion, 1);
  ASSERT_NE(version, nullptr);
  const Bytes& v = version->data;
  EXPECT_EQ(Le16(v, 0), v.size());
  EXPECT_EQ(Le16(v, 2), 52u);
  EXPECT_EQ(Le32(v, 40), 0xFEEF04BDu);
  EXPECT_EQ(Le32(v, 48), 0x00010002u);  // file version 1.2.3.4
  EXPECT_EQ(Le32(v, 52), 0x00030004u);
  EXPECT_EQ(Le32(v, 56), 0x00020005u);  // product version 2.5.0.0
  EXPECT_EQ(Le32(v, 60), 0u);
  auto wide = [](const std::u16string& text) {
    Bytes bytes;
    for (const char16_t c : text) {
      bytes.push_back(static_cast<std::uint8_t>(c));
      bytes.push_back(static_cast<std::uint8_t>(c >> 8));
    }
    return bytes;
  };
  for (const std::u16string& text : {std::u16string(u"Demo installer"), std::u16string(u"2.5-beta"),
                                     std::u16string(u"Example \u20AC Ltd"), std::u16string(u"040904B0")}) {
    const Bytes needle = wide(text);
    EXPECT_NE(std::search(v.begin(), v.end(), needle.begin(), needle.end()), v.end());
  }
  const Resource* manifest = table.Find(kResourceManifest, 1);
  ASSERT_NE(manifest, nullptr);
  const std::string text(manifest->data.begin(), manifest->data.end());
  EXPECT_NE(text.find("level=\"requireAdministrator\""), std::string::npos);
  EXPECT_EQ(text.find("asInvoker"), std::string::npos);
  // Without --elevate the manifest keeps asInvoker.
  ResourceTable plainTable = TableOf(stub_);
  const Resource* plain = plainTable.Find(kResourceManifest, 1);
  EXPECT_NE(std::string(plain->data.begin(), plain->data.end()).find("level=\"asInvoker\""), std::string::npos);
}

TEST(VersionTextTest, NumbersAndKeys) {
  const struct {
    const char* text;
    bool ok;
    std::array<std::uint16_t, 4> parts;
  } cases[] = {
      {"1.2.3.4", true, {1, 2, 3, 4}},     {"10.0", true, {10, 0, 0, 0}},   {"v3", true, {3, 0, 0, 0}},
      {"2.0.1-rc1", true, {2, 0, 1, 0}},   {"1.2.3.4.5", true, {1, 2, 3, 4}}, {"65535.1", true, {65535, 1, 0, 0}},
      {"65536", false, {}},                {"beta", false, {}},             {"", false, {}},
      {"1..2", true, {1, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    std::array<std::uint16_t, 4> parts;
    EXPECT_EQ(ParseVersionNumbers(c.text, &parts), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(parts, c.parts) << c.text;
    }
  }
  std::vector<std::pair<std::string, std::string>> texts;
  EXPECT_EQ(AddVersionText("ProductName=One", &texts), "");
  EXPECT_EQ(AddVersionText("ProductName=Two=2", &texts), "");
  EXPECT_EQ(texts, (std::vector<std::pair<std::string, std::string>>{{"ProductName", "Two=2"}}));
  EXPECT_NE(AddVersionText("Comments=x", &texts).find("knows no key \"Comments\""), std::string::npos);
  EXPECT_NE(AddVersionText("ProductName", &texts).find("KEY=VALUE"), std::string::npos);
  EXPECT_NE(AddVersionText("FileVersion=beta", &texts).find("1.2.3.4"), std::string::npos);
}

TEST(IconFileTest, DamagedIconFilesAreRefused) {
  const Bytes good = IconFileOf({{16, BitmapImage(16, 1)}});
  Bytes cursor = good;
  cursor[2] = 2;  // a cursor file
  Bytes cut = good;
  cut.resize(cut.size() - 10);
  Bytes empty = good;
  empty[4] = 0;
  Bytes notAnImage = IconFileOf({{16, Bytes(100, 0x33)}});
  const struct {
    const char* name;
    Bytes file;
    const char* problem;
  } cases[] = {
      {"cursor", cursor, "not an icon file"},          {"cut", cut, "cut short"},
      {"no image", empty, "no image"},                 {"not an image", notAnImage, "neither a bitmap nor a PNG"},
      {"too short", Bytes{0, 0, 1}, "not an icon file"},
  };
  for (const auto& c : cases) {
    std::vector<IconImage> images;
    EXPECT_NE(ReadIconFile(c.file, &images).find(c.problem), std::string::npos) << c.name;
  }
}

TEST(PeImageTest, WhatIsNotAWindowsProgramIsRefused) {
  Bytes elf = {0x7F, 'E', 'L', 'F'};
  elf.resize(4096, 0);
  PeResourceSection section;
  EXPECT_NE(ReadPeResourceSection(elf, &section).find("not a Windows program"), std::string::npos);
  StubResourceEdits edits;
  edits.elevate = true;
  Bytes mz = {'M', 'Z'};
  mz.resize(64, 0);
  mz[0x3C] = 0xF0;  // the PE header would lie beyond the file
  EXPECT_NE(EditStubResources(&mz, edits).find("not a Windows program"), std::string::npos);
}

}  // namespace
}  // namespace lbx
