// Stored names as the extractor works with them.
#include "archive/EntryNames.h"

#include <gtest/gtest.h>

#include <string>

namespace lbx {
namespace {

std::string Normalised(const std::string& stored, bool folder = false, bool oem = false) {
  char name[272];
  NormaliseEntryName(name, reinterpret_cast<const std::uint8_t*>(stored.data()),
                     static_cast<std::uint32_t>(stored.size()), oem, folder);
  return name;
}

TEST(EntryNames, CleaningTable) {
  struct Case {
    const char* stored;
    const char* expected;
  } cases[] = {
      {"a/../b", "a\\b"},
      {"a/../../c", "a\\c"},
      {"./x", "x"},
      {"x..y", "x..y"},
      {"*a?b", "*a_b"},                     // the first character is left to the target path
      {"..\\..\\x", "x"},
      {"a\\..", "a\\"},
      {"a..\\b", "ab"},                     // two dots before a separator go with it
      {"..a", "..a"},                        // kept like two dots inside a word
      {"..", ".."},                          // refused later by the target-path check
      {"\\\\server\\share\\dir\\f", "dir\\f"},  // server and share go ...
      {"//server/share/f", "server\\share\\f"},    // ... but not when written with slashes
      {"C:\\x\\y", "x\\y"},
      {"C:x", "C:x"},                        // drive-relative names keep their colon
      {"\\x", "x"},
      {"/x", "x"},
      {".\\.\\x", "x"},
      {"a\x01" "b<c>d\"e|f", "a_b_c_d_e_f"},
      {"caf\xE9", "caf\xE9"},                // high characters stay
  };
  for (const Case& c : cases) EXPECT_EQ(Normalised(c.stored), c.expected) << c.stored;
}

TEST(EntryNames, FoldersEndWithABackslash) {
  EXPECT_EQ(Normalised("docs", true), "docs\\");
  EXPECT_EQ(Normalised("docs\\", true), "docs\\");
  // The backslash is added before slashes count as separators.
  EXPECT_EQ(Normalised("docs/", true), "docs\\\\");
  EXPECT_EQ(Normalised("", true), "");
  EXPECT_EQ(Normalised("..", true), "");
}

TEST(EntryNames, NamesAreCutTo270BytesBeforeCleaning) {
  char name[272];
  const std::string stored(300, 'n');
  EXPECT_EQ(NormaliseEntryName(name, reinterpret_cast<const std::uint8_t*>(stored.data()), 300, false, false), 270u);
  EXPECT_EQ(std::string(name), std::string(270, 'n'));
  const std::string folder(270, 'f');
  EXPECT_EQ(Normalised(folder, true), folder + "\\");
}

TEST(EntryNames, OemNamesAreConverted) {
  // CP437 0x81 is u with diaeresis, 0xFC in Windows-1252.
  EXPECT_EQ(Normalised("\x81" "ber", false, true), "\xFC" "ber");
}

}  // namespace
}  // namespace lbx
