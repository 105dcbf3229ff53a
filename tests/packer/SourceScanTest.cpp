/*
 * Builds a small real folder tree, runs ScanSources over it and checks which names, sizes and
 * order come back; full paths and DOS times are then checked without the tree. The fixture sets
 * the tree up anew for each of its tests, and one helper flattens every scan into short strings,
 * so an expectation can compare a whole result at once. The same helper leaves the failed path in
 * a member, which holds only the latest scan's value. One test moves the process's current folder
 * and has to put it back.
 */
#include "packer/SourceScan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "ScratchFolder.h"
#include "platform/System.h"

namespace lbx {
namespace {

class SourceScanTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(scratch_.Ok());
    // Parents stand before their children because CreateDirectory makes only the last element of a
    // path.
    for (const char* folder : {"src", "src\\docs", "src\\docs\\sub", "src\\empty"}) {
      ASSERT_TRUE(platform::CreateDirectory(scratch_.Path(folder).c_str()));
    }
    // Every file gets two bytes, which is the "file 2" in the expectations below.
    for (const char* file : {"src\\a.txt", "src\\b.md", "src\\docs\\c.txt", "src\\docs\\sub\\d.txt"}) {
      ASSERT_TRUE(test::WriteWholeFile(scratch_.Path(file), {'x', 'y'}));
    }
  }

  // Stored name -> "folder" or "file <size>", in scan order.
  std::vector<std::string> Scan(const std::vector<std::string>& arguments, ResultCode expected = kResultOk,
                                const std::function<bool(const std::string&)>& skip = {}) {
    SourceScanResult result;
    // EXPECT and not ASSERT, because a fatal gtest assertion can only be used in a function
    // returning void.
    EXPECT_EQ(ScanSources(arguments, skip, &result), expected);
    std::vector<std::string> items;
    for (const SourceItem& item : result.items) {
      items.push_back(item.storedName + (item.isFolder ? " folder" : " file " + std::to_string(item.size)));
      // The folder flag and the attribute bits are separate fields of an item and must agree.
      EXPECT_EQ((item.attributes & platform::kAttributeDirectory) != 0, item.isFolder) << item.storedName;
    }
    failedPath_ = result.failedPath;
    return items;
  }

  test::ScratchFolder scratch_{"lbx-scan-"};
  std::string failedPath_;
};

TEST_F(SourceScanTest, NamesAreRelativeToTheirArgument) {
  const std::string src = scratch_.Path("src");
  EXPECT_EQ(Scan({src + "\\docs"}),
            (std::vector<std::string>{"docs folder", "docs\\c.txt file 2", "docs\\sub folder",
                                      "docs\\sub\\d.txt file 2"}));
  // A trailing separator names the same folder; a file keeps only its own name.
  EXPECT_EQ(Scan({src + "\\docs\\sub\\", src + "\\a.txt"}),
            (std::vector<std::string>{"sub folder", "sub\\d.txt file 2", "a.txt file 2"}));
  // Wildcards select by name within their folder; a matched folder comes whole.
  EXPECT_EQ(Scan({src + "\\*.txt"}), (std::vector<std::string>{"a.txt file 2"}));
  // Only "empty" starts with e in src, so this also shows that a folder without contents is still
  // stored.
  EXPECT_EQ(Scan({src + "\\e*"}), (std::vector<std::string>{"empty folder"}));
  // The same file through two arguments is stored once.
  EXPECT_EQ(Scan({src + "\\a.txt", src + "\\docs\\..\\a.txt"}), (std::vector<std::string>{"a.txt file 2"}));
}

TEST_F(SourceScanTest, TheCurrentFolderStoresItsContentsWithoutPrefix) {
  char saved[kPathSize];
  // The current folder belongs to the whole process, so it is saved here and restored before the
  // results are compared.
  ASSERT_NE(platform::GetCurrentDirectory(sizeof saved, saved), 0u);
  ASSERT_TRUE(platform::SetCurrentDirectory(scratch_.Path("src\\docs").c_str()));
  const std::vector<std::string> items = Scan({"."});
  const std::string full = FullPath("sub\\..\\c.txt");
  ASSERT_TRUE(platform::SetCurrentDirectory(saved));
  EXPECT_EQ(items, (std::vector<std::string>{"c.txt file 2", "sub folder", "sub\\d.txt file 2"}));
  EXPECT_EQ(full, scratch_.Path("src\\docs\\c.txt"));
}

TEST_F(SourceScanTest, SkippedAndMissingNames) {
  const std::string src = scratch_.Path("src");
  // The skip callback is compared against full paths, so the name goes through FullPath first.
  const std::string skipped = FullPath(src + "\\b.md");
  const std::vector<std::string> items =
      Scan({src}, kResultOk, [&](const std::string& full) { return full == skipped; });
  EXPECT_EQ(std::count(items.begin(), items.end(), "src\\b.md file 2"), 0);
  EXPECT_EQ(std::count(items.begin(), items.end(), "src\\a.txt file 2"), 1);
  EXPECT_EQ(items.front(), "src folder");

  // One good argument does not rescue the scan: the missing one fails it, and its path is reported
  // as it was passed.
  Scan({src + "\\a.txt", src + "\\missing.txt"}, kResultFileAccess);
  EXPECT_EQ(failedPath_, src + "\\missing.txt");
  Scan({src + "\\*.none"}, kResultFileAccess);
}

TEST(SourceScan, FullPathsResolveDotsAndKeepRoots) {
  const struct {
    const char* path;
    const char* full;
  } cases[] = {
      {"C:\\a\\.\\b\\..\\c", "C:\\a\\c"},
      {"C:/a//b/", "C:\\a\\b"},
      {"C:\\..\\a", "C:\\a"},
      {"\\\\server\\share\\x\\..\\y", "\\\\server\\share\\y"},
      {"\\a\\b", "\\a\\b"},
  };
  for (const auto& c : cases) EXPECT_EQ(FullPath(c.path), c.full) << c.path;
}

TEST(SourceScan, DosTimesAreLocalAndStartIn1980) {
  // 2020-01-01 00:00:00 UTC is 03:00 local time under the tests' UTC+3 zone.
  const std::uint64_t newYear2020 = 132223104000000000ull;
  // FileTime takes the low 32 bits first, then the high 32.
  const platform::FileTime utc{static_cast<std::uint32_t>(newYear2020), static_cast<std::uint32_t>(newYear2020 >> 32)};
  // The date half is 40 << 9 | 1 << 5 | 1 = 0x5021 and the time half is 3 << 11 = 0x1800, giving
  // 0x50211800.
  EXPECT_EQ(DosDateTimeOf(utc), (((2020u - 1980) << 9 | 1u << 5 | 1u) << 16) | (3u << 11));
  // Year 0, month 1, day 1 pack to 0x0021 with a zero time: earlier times are raised to the first
  // DOS date.
  EXPECT_EQ(DosDateTimeOf(platform::FileTime{0, 0}), 0x00210000u) << "before 1980";
}

}  // namespace
}  // namespace lbx
