#include "startup/PathHelpers.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/System.h"
#include "startup/FileHelpers.h"

namespace lbx {
namespace {

// The result is 1 when something was cut and 0 when the path was left as it is.
struct CutCase {
  const char* path;
  const char* expected;
  int result;
};

// The separator goes together with the last element unless it belongs to a root: "C:\a\b" gives
// "C:\a", but "C:\a" gives "C:\". After a trailing backslash the last element is empty, so "C:\a\"
// loses just the backslash.
TEST(PathHelpersTest, CutLastElementKeepsDriveAndServerRoots) {
  const CutCase cases[] = {
      {"C:\\a\\b", "C:\\a", 1},
      {"C:\\a", "C:\\", 1},
      {"C:\\", "C:\\", 0},
      {"C:\\a\\", "C:\\a", 1},
      {"C:a", "C:", 1},
      {"C:", "C:", 0},
      {"\\\\server\\share", "\\\\server", 1},
      {"\\\\server", "\\\\", 1},
      {"\\\\", "\\\\", 0},
      {"\\a", "\\", 1},
      {"\\", "\\", 0},
      {"a\\b", "a", 1},
      {"a", "", 1},
      {"", "", 0},
  };
  for (const CutCase& c : cases) {
    char path[kPathSize];
    std::strcpy(path, c.path);
    EXPECT_EQ(CutLastElement(path), c.result) << c.path;
    EXPECT_STREQ(path, c.expected) << c.path;
  }
}

// A drive is a root only with its backslash, while a server and share are a root only without a
// trailing one.
TEST(PathHelpersTest, IsRootPath) {
  const struct {
    const char* text;
    int result;
  } cases[] = {
      {"\\", 1},
      {"\\\\", 1},
      {"\\\\server", 1},
      {"\\\\server\\share", 1},
      {"\\\\server\\share\\", 0},
      {"\\\\server\\share\\dir", 0},
      {"C:\\", 1},
      {"d:\\", 1},
      {"C:", 0},
      {"C:\\a", 0},
      {"CC:\\", 0},
      {"\\a", 0},
      {"a", 0},
      {"", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(IsRootPath(c.text), c.result) << c.text;
}

// A drive's root includes its backslash, so "a\b" remains after it; a share's root does not, so
// "\dir" remains. Without a root the result is 0, the root text is empty and the whole path counts
// as the rest.
TEST(PathHelpersTest, RootPartAndPathAfterRoot) {
  const struct {
    const char* path;
    const char* root;
    int result;
    const char* afterRoot;
  } cases[] = {
      {"C:\\a\\b", "C:\\", 1, "a\\b"},
      {"C:\\", "C:\\", 1, ""},
      {"\\\\server\\share\\dir", "\\\\server\\share", 1, "\\dir"},
      {"\\\\server\\share\\", "\\\\server\\share", 1, "\\"},
      {"\\a\\b", "\\", 1, "a\\b"},
      {"a\\b", "", 0, "a\\b"},
      {"C:a", "", 0, "C:a"},
      {"", "", 0, ""},
  };
  for (const auto& c : cases) {
    char out[kPathSize] = "garbage";
    EXPECT_EQ(GetRootPart(c.path, out, sizeof out), c.result) << c.path;
    EXPECT_STREQ(out, c.root) << c.path;
    GetPathAfterRoot(c.path, out, sizeof out);
    EXPECT_STREQ(out, c.afterRoot) << c.path;
  }
}

TEST(PathHelpersTest, RootPartIsBoundedByOut) {
  // Three bytes hold two characters and the terminator, so the root "C:\" is cut to "C:" while the
  // result still reports success.
  char out[3];
  EXPECT_EQ(GetRootPart("C:\\a\\b", out, sizeof out), 1);
  EXPECT_STREQ(out, "C:");
}

// The split comes after the last backslash, and a colon matters only when there is none: "x:\y:z"
// splits into "x:\" and "y:z". With several colons the first one decides, as in "a:b:c".
TEST(PathHelpersTest, FileAndDirectoryParts) {
  const struct {
    const char* path;
    const char* name;
    const char* folder;
  } cases[] = {
      {"C:\\dir\\file.txt", "file.txt", "C:\\dir\\"},
      {"C:\\dir\\", "", "C:\\dir\\"},
      {"C:setup.exe", "setup.exe", "C:"},
      {"setup.exe", "setup.exe", ""},
      {"a:b:c", "b:c", "a:"},
      {"x:\\y:z", "y:z", "x:\\"},
      {"\\\\server\\share\\f", "f", "\\\\server\\share\\"},
      {"", "", ""},
  };
  for (const auto& c : cases) {
    EXPECT_STREQ(FileNamePart(c.path), c.name) << c.path;
    char out[kPathSize] = "garbage";
    EXPECT_EQ(CopyFileNamePart(c.path, out, sizeof out), out);
    EXPECT_STREQ(out, c.name) << c.path;
    std::strcpy(out, "garbage");
    CopyDirectoryPart(c.path, out, sizeof out);
    EXPECT_STREQ(out, c.folder) << c.path;
  }
}

TEST(PathHelpersTest, PartsAreBoundedAndHandleAbsentArguments) {
  // Room for four characters and the terminator: the folder "C:\folder\" becomes "C:\f" and the
  // name "longname" becomes "long".
  char out[5] = "xyz";
  CopyDirectoryPart("C:\\folder\\file", out, sizeof out);
  EXPECT_STREQ(out, "C:\\f");
  EXPECT_EQ(CopyFileNamePart("C:\\folder\\longname", out, sizeof out), out);
  EXPECT_STREQ(out, "long");

  std::strcpy(out, "xyz");
  // A null path gives null, yet the output is still emptied, so old text cannot be mistaken for a
  // name.
  EXPECT_EQ(CopyFileNamePart(nullptr, out, sizeof out), nullptr);
  EXPECT_STREQ(out, "");
  EXPECT_EQ(CopyFileNamePart("a", nullptr, 5), nullptr);
}

// Removal leaves texts of up to three characters alone, even "ab\", and otherwise takes a single
// backslash, so "C:\a\\" keeps one. Adding leaves an empty text empty.
TEST(PathHelpersTest, TrailingBackslash) {
  const struct {
    const char* text;
    const char* removed;
    const char* added;
  } cases[] = {
      {"C:\\", "C:\\", "C:\\"},
      {"\\\\", "\\\\", "\\\\"},
      {"ab\\", "ab\\", "ab\\"},
      {"abc\\", "abc", "abc\\"},
      {"C:\\a\\", "C:\\a", "C:\\a\\"},
      {"C:\\a\\\\", "C:\\a\\", "C:\\a\\\\"},
      {"C:", "C:", "C:\\"},
      {"", "", ""},
  };
  for (const auto& c : cases) {
    char text[kPathSize];
    std::strcpy(text, c.text);
    RemoveTrailingBackslash(text);
    EXPECT_STREQ(text, c.removed) << c.text;
    // The removal may have shortened the text, so the input is restored before adding.
    std::strcpy(text, c.text);
    EXPECT_EQ(AddTrailingBackslash(text), text) << c.text;
    EXPECT_STREQ(text, c.added) << c.text;
  }
  EXPECT_EQ(AddTrailingBackslash(nullptr), nullptr);
}

TEST(PathHelpersTest, AddTrailingBackslashOnlyWhenItFits) {
  // One byte more than the limit, so a backslash added to the full text by mistake would still
  // land inside the array.
  char text[kPathSize + 1];
  std::string fits(kPathSize - 2, 'a');  // 270 characters: room for "\" and the terminator
  std::strcpy(text, fits.c_str());
  EXPECT_EQ(AddTrailingBackslash(text), text);
  EXPECT_EQ(std::strlen(text), kPathSize - 1);
  EXPECT_EQ(text[kPathSize - 2], '\\');

  // 271 characters and the terminator already fill kPathSize; the call must refuse with null and
  // leave the text unchanged.
  std::string full(kPathSize - 1, 'a');
  std::strcpy(text, full.c_str());
  EXPECT_EQ(AddTrailingBackslash(text), nullptr);
  EXPECT_EQ(std::string(text), full);
}

// The last dot anywhere in the path counts, even one in a folder name: in "C:\setup.d\readme" it
// is at index 8.
TEST(PathHelpersTest, FindExtensionLooksAcrossFolders) {
  const char* folderDot = "C:\\setup.d\\readme";
  EXPECT_EQ(FindExtension(folderDot), folderDot + 8);
  const char* twoDots = "a.tar.gz";
  EXPECT_EQ(FindExtension(twoDots), twoDots + 5);
  EXPECT_EQ(FindExtension("C:\\dir\\name"), nullptr);
  EXPECT_EQ(FindExtension(""), nullptr);
}

// Everything from the last dot on is replaced, so "C:\v.1\setup" loses its file name too. Without
// a dot the extension is appended.
TEST(PathHelpersTest, ReplaceExtension) {
  const struct {
    const char* path;
    const char* extension;
    const char* expected;
  } cases[] = {
      {"setup.txt", ".exe", "setup.exe"},
      {"setup.txt", ".x", "setup.x"},
      {"setup.txt", "", "setup"},
      {"setup", ".exe", "setup.exe"},
      {"setup", "", "setup"},
      {"C:\\v.1\\setup", ".exe", "C:\\v.exe"},
      {"a.", ".b", "a.b"},
  };
  for (const auto& c : cases) {
    char path[kPathSize];
    std::strcpy(path, c.path);
    EXPECT_EQ(ReplaceExtension(path, c.extension), 1) << c.path;
    EXPECT_STREQ(path, c.expected) << c.path << " + " << c.extension;
  }
  EXPECT_EQ(ReplaceExtension(nullptr, ".exe"), 0);
}

TEST(PathHelpersTest, ReplaceExtensionIsBoundedByThePathSize) {
  char path[kPathSize];
  std::string nearlyFull(kPathSize - 3, 'a');  // 269 characters
  std::strcpy(path, nearlyFull.c_str());
  ReplaceExtension(path, ".exe");
  EXPECT_EQ(std::string(path), nearlyFull + ".e");

  std::string withDot(kPathSize - 3, 'a');
  withDot.push_back('.');
  std::strcpy(path, withDot.c_str());
  ReplaceExtension(path, ".exe");
  EXPECT_EQ(std::string(path), withDot + "e");
}

// Counting starts at 1, and asking for more backslashes than there are gives the text's length,
// here 9.
TEST(PathHelpersTest, NthBackslashIndex) {
  const char* text = "C:\\a\\bc\\d";
  EXPECT_EQ(NthBackslashIndex(text, 1), 2u);
  EXPECT_EQ(NthBackslashIndex(text, 2), 4u);
  EXPECT_EQ(NthBackslashIndex(text, 3), 7u);
  EXPECT_EQ(NthBackslashIndex(text, 4), 9u);
  EXPECT_EQ(NthBackslashIndex("\\\\s", 2), 1u);
  EXPECT_EQ(NthBackslashIndex("", 1), 0u);
}

TEST(PathHelpersTest, SlashesToBackslashes) {
  // An array and not a pointer to a literal, because the text is changed in place. Each slash is
  // replaced singly, so "//" becomes two backslashes and the length stays the same.
  char text[] = "a/b\\c//d/";
  SlashesToBackslashes(text);
  EXPECT_STREQ(text, "a\\b\\c\\\\d\\");
}

TEST(PathHelpersTest, ToLongPathKeepsAnUnknownPathAndAFolder) {
  char path[kPathSize] = "\\no-such-folder-lbx\\x\\y";
  ToLongPath(path, sizeof path);
  EXPECT_STREQ(path, "\\no-such-folder-lbx\\x\\y");

  // The long form of the temporary folder depends on the machine, so the test asks only that the
  // result is not empty and still names a folder.
  char temp[kPathSize];
  ASSERT_NE(platform::GetTempPath(sizeof temp, temp), 0u);
  ToLongPath(temp, sizeof temp);
  EXPECT_NE(temp[0], '\0');
  EXPECT_EQ(IsDirectory(temp), 1) << temp;
}

}  // namespace
}  // namespace lbx
