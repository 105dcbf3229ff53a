// Reading profile (INI) files. One table of cases runs on both builds: on Windows
// against GetPrivateProfileStringA itself, on Linux against lbx's own reader, so
// any difference between the two fails one of them.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/System.h"
#include "tests/platform/ScratchFolder.h"

namespace lbx::platform {
namespace {

using testing::ScratchFolder;
using testing::WriteWholeFile;

// Written with LF line ends; the tests also write it with CR LF and with lone CR.
constexpr const char* kProfile =
    "; a comment before any section\n"
    "[Data]\n"
    "Key1=value1\n"
    "  key2  =   spaced value   \n"
    "\tkey3\t=\ttabbed\t\n"
    "quoted=\"in quotes\"\n"
    "single='single'\n"
    "spacedQuotes = \" a b \" \n"
    "emptyQuotes=\"\"\n"
    "oneQuote=\"\n"
    "mixed=\"open only\n"
    "unbalanced=\"a'\n"
    "innerQuotes=a \"b\" c\n"
    "eq=a=b=c\n"
    "empty=\n"
    "semicolon=; not a comment\n"
    "inline=value ; not a comment either\n"
    ";commented=hidden\n"
    "  ;indented=hidden\n"
    "#hash=x\n"
    "noequals\n"
    "twice=first\n"
    "twice=second\n"
    "=novalue\n"
    "Key With Space = v s\n"
    "\n"
    "   \n"
    "afterBlank=yes\n"
    " [Other]\n"
    "k=other\n"
    "[data]\n"
    "Key1=second section\n"
    "onlySecond=found\n"
    "[ Spaced ]\n"
    "k=spaced section\n"
    "[brackets]junk\n"
    "k=junk header\n"
    "[Unclosed\n"
    "k=unclosed\n"
    "[Last]\n"
    "final=no line end";

// One row is a call and its outcome. The size is what the reader is told the buffer holds,
// terminator included, while the length is the expected return value without the terminator.
struct ProfileCase {
  const char* section;
  const char* key;
  const char* defaultText;  // may be null
  std::uint32_t size;
  std::uint32_t length;
  const char* result;
};

// Section and key names match without regard to case, and blanks around them do not count. A value
// loses its outer blanks first and then one matching pair of enclosing quotes: for spacedQuotes
// the blanks outside the marks go and those inside stay, so " a b " has length 5. A lone or
// unmatched mark is kept. Of two equal keys the first wins, and a header without its closing
// bracket opens no section. A default text loses trailing blanks but keeps leading ones, and a
// null default reads as empty text.
constexpr ProfileCase kCases[] = {
    {"data", "key1", "def", 256, 6, "value1"},
    {"DATA", "KEY2", "def", 256, 12, "spaced value"},
    {"data", "key3", "def", 256, 6, "tabbed"},
    {"data", "quoted", "def", 256, 9, "in quotes"},
    {"data", "single", "def", 256, 6, "single"},
    {"data", "spacedQuotes", "def", 256, 5, " a b "},
    {"data", "emptyQuotes", "def", 256, 0, ""},
    {"data", "oneQuote", "def", 256, 1, "\""},
    {"data", "mixed", "def", 256, 10, "\"open only"},
    {"data", "unbalanced", "def", 256, 3, "\"a'"},
    {"data", "innerQuotes", "def", 256, 7, "a \"b\" c"},
    {"data", "eq", "def", 256, 5, "a=b=c"},
    {"data", "empty", "def", 256, 0, ""},
    {"data", "semicolon", "def", 256, 15, "; not a comment"},
    {"data", "inline", "def", 256, 28, "value ; not a comment either"},
    {"data", "commented", "def", 256, 3, "def"},
    {"data", "indented", "def", 256, 3, "def"},
    {"data", "#hash", "def", 256, 1, "x"},
    {"data", "noequals", "def", 256, 3, "def"},
    {"data", "twice", "def", 256, 5, "first"},
    {"data", "", "def", 256, 7, "novalue"},
    {"data", "Key With Space", "def", 256, 3, "v s"},
    {"data", "afterBlank", "def", 256, 3, "yes"},
    {"data", "onlySecond", "def", 256, 3, "def"},  // only the first [data] counts
    {"Other", "k", "def", 256, 5, "other"},
    {"Spaced", "k", "def", 256, 14, "spaced section"},
    {"brackets", "k", "def", 256, 11, "junk header"},
    {"Unclosed", "k", "def", 256, 3, "def"},
    {"Last", "final", "def", 256, 11, "no line end"},
    {" data ", " key1 ", "def", 256, 6, "value1"},
    // Missing names and the default text.
    {"missing", "k", "def", 256, 3, "def"},
    {"data", "missing", "def", 256, 3, "def"},
    {"data", "missing", nullptr, 256, 0, ""},
    {"data", "missing", "def  ", 256, 3, "def"},
    {"data", "missing", "  def", 256, 5, "  def"},
    {"data", "missing", "\"def\"", 256, 3, "def"},
    // Cut to size - 1.
    {"data", "key1", "def", 7, 6, "value1"},
    {"data", "key1", "def", 4, 3, "val"},
    {"data", "key1", "def", 1, 0, ""},
    {"data", "quoted", "def", 4, 3, "in "},
    {"data", "missing", "longdefault", 5, 4, "long"},
    {"data", "missing", "longdefault", 1, 0, ""},
};

// Swaps each LF for the given line end and copies everything else, so "a\nb" with CR LF becomes
// "a\r\nb". The profile's last line has no LF, so it stays unterminated in all three variants.
std::string WithLineEnds(const char* text, const char* lineEnd) {
  std::string out;
  for (const char* at = text; *at != '\0'; ++at) {
    if (*at == '\n') {
      out += lineEnd;
    } else {
      out += *at;
    }
  }
  return out;
}

// Runs the whole table against one file, which must already hold the profile text.
void RunCases(const std::string& fileName) {
  for (const ProfileCase& c : kCases) {
    // The default text is left out of the trace because it may be null, and a string cannot be
    // built from a null pointer.
    SCOPED_TRACE(std::string("[") + c.section + "] " + c.key + " size " + std::to_string(c.size));
    // This must stay larger than the largest size in the table, now 256, because the byte at index
    // size is read below.
    char buffer[300];
    // The filler makes a byte that the call did not touch recognisable afterwards.
    std::memset(buffer, 'X', sizeof(buffer));
    EXPECT_EQ(GetProfileString(c.section, c.key, c.defaultText, buffer, c.size, fileName.c_str()),
              c.length);
    EXPECT_STREQ(buffer, c.result);
    // With size 7, "value1" fills indexes 0 to 5 and the terminator takes 6, so index 7 is the
    // first byte that must still hold the filler.
    EXPECT_EQ(buffer[c.size], 'X') << "wrote past the buffer's size";
  }
}

TEST(ProfileString, CasesWithEveryLineEnd) {
  ScratchFolder folder;
  const struct {
    const char* label;
    const char* lineEnd;
  } kinds[] = {{"lf", "\n"}, {"crlf", "\r\n"}, {"cr", "\r"}};
  // Each line end gets a file of its own, and the label in the trace tells which one a failing row
  // belongs to.
  for (const auto& kind : kinds) {
    SCOPED_TRACE(kind.label);
    const std::string name = folder / (std::string("profile-") + kind.label + ".ini");
    ASSERT_TRUE(WriteWholeFile(name, WithLineEnds(kProfile, kind.lineEnd)));
    RunCases(name);
  }
}

TEST(ProfileString, MissingFileGivesTheBoundedDefault) {
  ScratchFolder folder;
  // The folder in this path does not exist either, so the lookup fails before the file name
  // matters.
  const std::string name = folder / "missing\\none.ini";
  char buffer[16];
  EXPECT_EQ(GetProfileString("data", "key1", "def", buffer, sizeof(buffer), name.c_str()), 3u);
  EXPECT_STREQ(buffer, "def");
  // The size passed is 5 although the array has 16 bytes: four characters and the terminator fit,
  // and 4 comes back.
  EXPECT_EQ(GetProfileString("data", "key1", "longdefault", buffer, 5, name.c_str()), 4u);
  EXPECT_STREQ(buffer, "long");
}

TEST(ProfileString, Utf8FileWithByteOrderMarkIsReadAsAnsi) {
  ScratchFolder folder;
  const std::string name = folder / "bom.ini";
  // The mark stands directly before the header, so a reader that took it for text would not see a
  // line starting with a bracket. The two bytes of the accented letter must become one, which
  // gives length 4 instead of 5.
  ASSERT_TRUE(WriteWholeFile(name, "\xEF\xBB\xBF[bom]\r\nk=caf\xC3\xA9\r\n"));
  char buffer[16];
  EXPECT_EQ(GetProfileString("bom", "k", "def", buffer, sizeof(buffer), name.c_str()), 4u);
  EXPECT_STREQ(buffer, "caf\xE9");
}

TEST(ProfileString, LongValuesAreCutToTheBuffer) {
  ScratchFolder folder;
  const std::string name = folder / "long.ini";
  const std::string value(3000, 'v');
  ASSERT_TRUE(WriteWholeFile(name, "[data]\r\n0=" + value + "\r\n1=next\r\n"));
  char buffer[2048];
  // Of 3000 characters, 2047 fit beside the terminator.
  EXPECT_EQ(GetProfileString("data", "0", "", buffer, sizeof(buffer), name.c_str()), 2047u);
  EXPECT_EQ(std::string(buffer), value.substr(0, 2047));
  // The cut limits only what is copied out. The reader must still skip the rest of the long line
  // to find the key after it.
  EXPECT_EQ(GetProfileString("data", "1", "", buffer, sizeof(buffer), name.c_str()), 4u);
  EXPECT_STREQ(buffer, "next");
}

}  // namespace
}  // namespace lbx::platform
