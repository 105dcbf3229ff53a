/*
 * Feeds INI files to LoadLanguageTable, one of them the shipped table and the others generated,
 * and checks what LanguageText returns afterwards. An IniSpec starts out valid, a test edits it,
 * Text() turns it into file content, and WriteIni puts that on disk and hands the path to the
 * loader. The loaded table outlives the call that filled it, so the fixture frees it after each
 * test. A load that returns 0 must leave all texts empty, even when an earlier load had succeeded.
 */
#include "startup/LanguageTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/FileSystem.h"
#include "platform/System.h"

namespace lbx {
namespace {

// An INI file in the temporary folder, removed again (with the loaded table) when
// the test ends.
class LanguageTableTest : public ::testing::Test {
 protected:
  // path_ stays empty in tests that never call WriteIni, such as the one on the shipped table, so
  // nothing is deleted there.
  void TearDown() override {
    FreeLanguageTable();
    if (!path_.empty()) {
      platform::DeleteFile(path_.c_str());
    }
  }

  // Returns a pointer into path_, which is set on the first call only. It therefore stays valid
  // for the whole test, and later calls in the same test overwrite the same file.
  const char* WriteIni(const std::string& text) {
    if (path_.empty()) {
      char folder[272] = {};
      const std::uint32_t length = platform::GetTempPath(sizeof folder, folder);
      EXPECT_GT(length, 0u);
      EXPECT_LT(length, sizeof folder);
      std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
      // The name of a parameterized test contains a slash, as in "Load/EmptyValueFails", which
      // would read as a folder in the path. The cast is needed because isalnum is undefined for
      // negative char values.
      std::replace_if(name.begin(), name.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); },
                      '_');
      // No separator is inserted, so this relies on the temporary folder's path ending with one.
      path_ = std::string(folder) + "lbx-language-" + name + ".ini";
    }
    // CreateAlways empties an existing file, so a shorter second text leaves no tail of the first
    // one behind.
    const platform::FileHandle file =
        platform::OpenFile(path_.c_str(), platform::FileAccess::Write, platform::FileShare::Read,
                           platform::FileCreation::CreateAlways, platform::kAttributeNormal);
    EXPECT_NE(file, platform::kInvalidFileHandle) << path_;
    std::uint32_t done = 0;
    EXPECT_TRUE(platform::WriteFile(file, text.data(), static_cast<std::uint32_t>(text.size()), &done));
    EXPECT_EQ(done, text.size());
    platform::CloseFile(file);
    return path_.c_str();
  }

  // A failing ASSERT returns from this helper only; the calling test goes on.
  static void ExpectTableEmpty() {
    for (int n = 0; n < kLanguageTextCount; ++n) {
      ASSERT_STREQ(LanguageText(n), "") << "text " << n;
    }
  }

 private:
  std::string path_;
};

// The shipped reference table, data/lbx-english.ini. Its path is cut from the test
// data folder's rather than reached through "..", which Linux resolves only through
// folders that exist.
std::string ReferenceTablePath() {
  std::string root = LBX_TEST_DATA_DIR;  // <project>/tests/data
  for (int level = 0; level < 2; ++level) {
    // Cuts one folder per round: "/p/tests/data" becomes "/p/tests" and then "/p". A trailing
    // separator in the macro would use up one of the two rounds.
    root.erase(root.find_last_of("/\\"));
  }
  return root + "/data/lbx-english.ini";
}

// The reference English table as shipped: every shown text byte for byte, with
// "\n" turned into CR LF.
TEST_F(LanguageTableTest, ReferenceTableLoadsWithItsShownTexts) {
  ASSERT_EQ(LoadLanguageTable(ReferenceTablePath().c_str()), 1);

  struct Shown {
    int n;
    const char* text;
  };
  // Numbers left out here, such as 1 or 47, are covered only by the looser checks further down.
  const Shown shown[] = {
      {0, "Ok"},
      {2, "No"},
      {3, "Cancel"},
      {6, "&Extract"},
      {7, "I&nfo about"},
      {8, "&Help"},
      {9, "..."},
      {11, "&Overwrite Files Without Prompting."},
      {12, "When Done Extracting &Run: '%s'."},
      {13, "%s: %lu file(s)/folder(s) extracted/tested."},
      {14, "Click on 'Extract' to extract all files from this\r\narchive to the specified folder."},
      {15, "Click on 'Extract' to extract all files from this archive. All files will be extracted to 'Folder'.\r\nThis folder will be created if it does not exist."},
      {16, "Confirm Replace"},
      {17, "This folder already contains a file named '%1'."},
      {18, "Would you like to replace the existing file"},
      {19, "with this one?"},
      {20, "%3!d! Bytes\r\nlast modified %1, %2"},
      {21, "%3!d! KB\r\nlast modified %1, %2"},
      {22, "Yes to &All"},
      {23, "Prompt for Password"},
      {24, "The file \"%s\" is password protected. Please enter the correct password."},
      {25, "The directory of the archive %s is encrypted. Please enter the correct password for the archive directory."},
      {26, "Password"},
      {27, "New Disk Required"},
      {28, "Please insert disk %u in drive %s or enter a new path."},
      {30, "Choose folder"},
      {33, "This archive was altered and contains a broken digital signature!\r\nOpen/Extract it anyway?"},
      {34, "The archive %s contains a valid digital signature. This archive was created on %s at %s by %s and was not altered."},
      {35, "CRC-Error."},
      {36, "Access denied."},
      {37, "This file does not seem to be a valid archive."},
      {38, "Insufficient memory."},
      {39, "This archive contains invalid data."},
      {40, "This archive is password protected."},
      {41, "Floppy or disk is full."},
      {42, "Canceled by user."},
      {43, "Could not run '%s'."},
      {44, "Error (%u) in %s."},
      {45, "Information"},
      {49, "&Folder:"},
      {50, "Information"},
      {51, "Help"},
      {52, "Lumbra Self Extractor - %s"},
      {53, "Digital Signature"},
  };
  for (const Shown& s : shown) {
    EXPECT_STREQ(LanguageText(s.n), s.text) << "text " << s.n;
  }

  // Searches for the two characters backslash and letter, so an escape that the loader left
  // unconverted is found in any text, including those without an exact expectation above.
  for (int n = 0; n < kLanguageTextCount; ++n) {
    const std::string text = LanguageText(n);
    EXPECT_FALSE(text.empty()) << "text " << n;
    EXPECT_EQ(text.find("\\n"), std::string::npos) << "text " << n;
    EXPECT_EQ(text.find("\\t"), std::string::npos) << "text " << n;
  }
  const std::string about = LanguageText(47);
  EXPECT_NE(about.find("\r\n"), std::string::npos);
  EXPECT_NE(about.find('\t'), std::string::npos);
  EXPECT_NE(about.find("the lbx developers"), std::string::npos);
}

// A small valid table whose lines the cases below edit.
struct IniSpec {
  std::vector<std::string> description = {"[description]", "0=Testing"};
  std::string dataHeader = "[data]";
  std::map<int, std::string> lines;  // the line of text n; an absent entry is a missing key
  // Holds lines whose key the map cannot express: "07" would become the number 7 there.
  std::vector<std::string> extraLines;
  // Turns around the data lines only; the section headers keep their places.
  bool reversed = false;
  std::string lineEnd = "\n";

  IniSpec() {
    for (int n = 0; n < kLanguageTextCount; ++n) {
      lines[n] = std::to_string(n) + "=Text " + std::to_string(n);
    }
    // Text 34 must contain exactly four "%s"; the cases with three and five show the load failing.
    // The plain "Text 34" would make every generated table invalid.
    lines[34] = "34=%s signed on %s at %s by %s";
  }

  // The map yields its lines in ascending key order, and an erased key gives no line at all. Extra
  // lines are added before the reversal, so in a reversed table they come first.
  std::string Text() const {
    std::vector<std::string> data;
    for (const auto& [n, line] : lines) {
      data.push_back(line);
    }
    data.insert(data.end(), extraLines.begin(), extraLines.end());
    if (reversed) {
      std::reverse(data.begin(), data.end());
    }
    std::string text;
    for (const std::string& line : description) {
      text += line + lineEnd;
    }
    text += lineEnd + dataHeader + lineEnd;
    for (const std::string& line : data) {
      text += line + lineEnd;
    }
    return text;
  }
};

// One row edits a valid IniSpec and states the outcome. Rows that expect 0 fill the last two
// members with placeholders, which are not read.
struct LoadCase {
  // Becomes part of the test's name, so it must be unique and made of letters, digits or
  // underscores.
  const char* name;
  std::function<void(IniSpec&)> edit;
  int expectedResult;
  int textNumber;            // checked when the load succeeds
  std::string expectedText;
};

// Raw strings show the backslashes just as they reach the file. In "9=a\\nb" the first backslash
// stays and the second forms "\n" with the letter, giving a, backslash, CR, LF, b.
const LoadCase kLoadCases[] = {
    {"LongValueIsCutTo2047", [](IniSpec& s) { s.lines[5] = "5=" + std::string(3000, 'x'); }, 1, 5,
     std::string(2047, 'x')},
    {"OnlyBackslashDirectlyBeforeNIsEscape", [](IniSpec& s) { s.lines[9] = R"(9=a\\nb)"; }, 1, 9,
     "a\\\r\nb"},
    {"TabEscapeAndLoneBackslashes", [](IniSpec& s) { s.lines[9] = R"(9=\tx\y\)"; }, 1, 9, "\tx\\y\\"},
    {"EscapesAtBothEnds", [](IniSpec& s) { s.lines[9] = R"(9=\nmid\t)"; }, 1, 9, "\r\nmid\t"},
    {"PercentPercentSCountsAsOne", [](IniSpec& s) { s.lines[34] = "34=%%s %s %s %s"; }, 1, 34,
     "%%s %s %s %s"},
    {"Text34WithThreePercentSFails", [](IniSpec& s) { s.lines[34] = "34=%s %s %s"; }, 0, 0, ""},
    {"Text34WithFivePercentSFails", [](IniSpec& s) { s.lines[34] = "34=%s%s%s%s%s"; }, 0, 0, ""},
    {"EmptyValueFails", [](IniSpec& s) { s.lines[12] = "12="; }, 0, 0, ""},
    {"SpacesOnlyValueFails", [](IniSpec& s) { s.lines[12] = "12=    "; }, 0, 0, ""},
    {"EmptyQuotedValueFails", [](IniSpec& s) { s.lines[12] = "12=\"\""; }, 0, 0, ""},
    {"LeadingZeroKeyDoesNotMatch",
     [](IniSpec& s) {
       // With key 7 gone, only "07" could supply the text. The load fails because keys are
       // compared as text and not as numbers.
       s.lines.erase(7);
       s.extraLines.push_back("07=Seven");
     },
     0, 0, ""},
    {"MissingDescriptionNameFails", [](IniSpec& s) { s.description = {"[description]"}; }, 0, 0, ""},
    {"EmptyDescriptionNameFails", [](IniSpec& s) { s.description = {"[description]", "0="}; }, 0, 0, ""},
    {"MissingDescriptionSectionFails", [](IniSpec& s) { s.description.clear(); }, 0, 0, ""},
    {"DoubleQuotesAreRemoved", [](IniSpec& s) { s.lines[5] = "5=\"Quoted text\""; }, 1, 5, "Quoted text"},
    {"SingleQuotesAreRemoved", [](IniSpec& s) { s.lines[5] = "5='Quoted'"; }, 1, 5, "Quoted"},
    {"QuotesKeepInnerSpaces", [](IniSpec& s) { s.lines[5] = "5=  \"  padded  \"  "; }, 1, 5, "  padded  "},
    {"UnmatchedQuoteStays", [](IniSpec& s) { s.lines[5] = "5=\"half"; }, 1, 5, "\"half"},
    {"SpacesAroundKeyAndValueAreDropped", [](IniSpec& s) { s.lines[5] = "  5   =   spaced  value   "; }, 1,
     5, "spaced  value"},
    {"SectionNamesIgnoreCase",
     [](IniSpec& s) {
       s.description = {"[DESCRIPTION]", "0=Testing"};
       s.dataHeader = "[Data]";
     },
     1, 33, "Text 33"},
    {"LineOrderDoesNotMatter", [](IniSpec& s) { s.reversed = true; }, 1, 0, "Text 0"},
    {"CrLfLineEnds",
     [](IniSpec& s) {
       s.lineEnd = "\r\n";
       // 73 is the last data line, so its value is directly followed by the file's final CR LF. A
       // CR taken into the value would show up after the expected "last\r\n".
       s.lines[73] = R"(73=last\n)";
     },
     1, 73, "last\r\n"},
};

class LanguageTableLoadTest : public LanguageTableTest, public ::testing::WithParamInterface<LoadCase> {};

TEST_P(LanguageTableLoadTest, Load) {
  const LoadCase& c = GetParam();
  IniSpec ini;
  c.edit(ini);
  ASSERT_EQ(LoadLanguageTable(WriteIni(ini.Text())), c.expectedResult);
  if (c.expectedResult == 1) {
    EXPECT_EQ(std::string(LanguageText(c.textNumber)), c.expectedText);
  } else {
    // A failed load must not leave the texts that it had read before the error.
    ExpectTableEmpty();
  }
}

// The generator replaces the default numeric suffixes with the row names, so a failure reads
// "Load/EmptyValueFails" and not "Load/7".
INSTANTIATE_TEST_SUITE_P(Cases, LanguageTableLoadTest, ::testing::ValuesIn(kLoadCases),
                         [](const ::testing::TestParamInfo<LoadCase>& param) { return std::string(param.param.name); });

// Every one of the 74 keys is required, the never-shown ones included.
TEST_F(LanguageTableTest, AnyMissingTextFailsTheLoad) {
  // Each round starts from a fresh spec, so exactly one key is absent at a time.
  for (int n = 0; n < kLanguageTextCount; ++n) {
    IniSpec ini;
    ini.lines.erase(n);
    ASSERT_EQ(LoadLanguageTable(WriteIni(ini.Text())), 0) << "without text " << n;
    ExpectTableEmpty();
  }
}

TEST_F(LanguageTableTest, LaterLoadsReplaceOrClearTheTable) {
  IniSpec first;
  first.lines[5] = "5=First";
  ASSERT_EQ(LoadLanguageTable(WriteIni(first.Text())), 1);
  EXPECT_STREQ(LanguageText(5), "First");

  // The table is not freed between the loads, so the second one has to replace the first by
  // itself.
  IniSpec second;
  second.lines[5] = "5=Second";
  ASSERT_EQ(LoadLanguageTable(WriteIni(second.Text())), 1);
  EXPECT_STREQ(LanguageText(5), "Second");

  // Text 60 is missing, so this load fails while the table still holds the second file's texts.
  // They must be gone afterwards, not kept as a fallback.
  IniSpec broken;
  broken.lines.erase(60);
  ASSERT_EQ(LoadLanguageTable(WriteIni(broken.Text())), 0);
  ExpectTableEmpty();
}

TEST_F(LanguageTableTest, MissingFileFails) {
  char folder[272] = {};
  platform::GetTempPath(sizeof folder, folder);
  // WriteIni derives its names from test names, so it does not produce this one.
  const std::string path = std::string(folder) + "lbx-language-no-such-file.ini";
  EXPECT_EQ(LoadLanguageTable(path.c_str()), 0);
  ExpectTableEmpty();
}

TEST_F(LanguageTableTest, TextNumbersOutOfRangeAreEmpty) {
  // Valid numbers run from 0 to 73. The neighbours -1 and 74 must give an empty string and not
  // null, which EXPECT_STREQ tells apart.
  ASSERT_EQ(LoadLanguageTable(WriteIni(IniSpec().Text())), 1);
  EXPECT_STREQ(LanguageText(0), "Text 0");
  EXPECT_STREQ(LanguageText(73), "Text 73");
  EXPECT_STREQ(LanguageText(-1), "");
  EXPECT_STREQ(LanguageText(kLanguageTextCount), "");
}

}  // namespace
}  // namespace lbx
