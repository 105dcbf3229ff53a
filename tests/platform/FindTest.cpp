// Directory search: wildcards, "." and "..", single names and the failures.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "platform/FileSystem.h"
#include "tests/platform/ScratchFolder.h"

namespace lbx::platform {
namespace {

using testing::ScratchFolder;
using testing::WriteWholeFile;

// Every name a pattern finds, in the order reported; {"<error N>"} on failure.
std::vector<std::string> Find(const std::string& pattern) {
  FindData entry;
  const FindHandle search = FindFirstFile(pattern.c_str(), &entry);
  // The error becomes an ordinary entry, so tables can list failures next to names. It is read at
  // once, before another call can replace it.
  if (search == kInvalidFindHandle) return {"<error " + std::to_string(GetLastError()) + ">"};
  std::vector<std::string> names;
  // FindFirstFile has already filled in the first entry, so the name is stored before the next one
  // is requested.
  do {
    names.push_back(entry.fileName);
  } while (FindNextFile(search, &entry));
  // FindNextFile returns false both at the end and on an error; this code tells them apart. It has
  // to be read before FindClose, which may set its own.
  EXPECT_EQ(GetLastError(), kErrorNoMoreFiles);
  EXPECT_TRUE(FindClose(search));
  return names;
}

// For patterns whose order is not under test. A set also merges repeated names, so a name reported
// twice would not be seen here.
std::set<std::string> FindSet(const std::string& pattern) {
  const std::vector<std::string> names = Find(pattern);
  return {names.begin(), names.end()};
}

// Gives each test a folder with five files of five bytes and one empty subfolder; the names mix
// letter case and include one without an extension.
class FindFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"alpha.txt", "Beta.TXT", "gamma.dat", "noext", "a1.txt"}) {
      ASSERT_TRUE(WriteWholeFile(folder_ / name, "12345"));
    }
    ASSERT_TRUE(CreateDirectory((folder_ / "sub").c_str()));
  }
  ScratchFolder folder_;
};

TEST_F(FindFiles, WildcardsMatchWithoutRegardToCase) {
  const struct {
    const char* pattern;
    std::set<std::string> names;
  } cases[] = {
      {"*", {".", "..", "alpha.txt", "Beta.TXT", "gamma.dat", "noext", "a1.txt", "sub"}},
      {"*.*", {".", "..", "alpha.txt", "Beta.TXT", "gamma.dat", "noext", "a1.txt", "sub"}},
      {"*.txt", {"alpha.txt", "Beta.TXT", "a1.txt"}},
      {"B*", {"Beta.TXT"}},
      {"a?.TXT", {"a1.txt"}},
      {"al???.txt", {"alpha.txt"}},
      {"noext.*", {"noext"}},
      {"*ext", {"noext"}},
      {"*.none", {"<error 2>"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pattern);
    EXPECT_EQ(FindSet(folder_ / c.pattern), c.names);
  }
}

// Callers may rely on the two entries coming first, but still have to step over them when
// descending, or they would search the same folder again.
TEST_F(FindFiles, DotEntriesComeFirstAndAreFolders) {
  FindData entry;
  const FindHandle search = FindFirstFile((folder_ / "*").c_str(), &entry);
  ASSERT_NE(search, kInvalidFindHandle);
  EXPECT_STREQ(entry.fileName, ".");
  EXPECT_NE(entry.fileAttributes & kAttributeDirectory, 0u);
  ASSERT_TRUE(FindNextFile(search, &entry));
  EXPECT_STREQ(entry.fileName, "..");
  EXPECT_NE(entry.fileAttributes & kAttributeDirectory, 0u);
  FindClose(search);
}

TEST_F(FindFiles, EntriesCarrySizeAttributesAndAnEmptyShortName) {
  FindData entry;
  const FindHandle search = FindFirstFile((folder_ / "gamma.dat").c_str(), &entry);
  ASSERT_NE(search, kInvalidFindHandle);
  EXPECT_STREQ(entry.fileName, "gamma.dat");
  // The size is split into two 32-bit halves; five bytes fit in the low one.
  EXPECT_EQ(entry.fileSizeLow, 5u);
  EXPECT_EQ(entry.fileSizeHigh, 0u);
  EXPECT_EQ(entry.fileAttributes & kAttributeDirectory, 0u);
  EXPECT_NE(entry.fileAttributes & kAttributeArchive, 0u);
  EXPECT_STREQ(entry.alternateFileName, "");
  EXPECT_FALSE(FindNextFile(search, &entry));  // a single name finds one entry
  FindClose(search);

  // A folder's plain name finds the folder itself and not its contents; those need a pattern such
  // as "sub\\*".
  const FindHandle folderSearch = FindFirstFile((folder_ / "sub").c_str(), &entry);
  ASSERT_NE(folderSearch, kInvalidFindHandle);
  EXPECT_STREQ(entry.fileName, "sub");
  EXPECT_NE(entry.fileAttributes & kAttributeDirectory, 0u);
  FindClose(folderSearch);
}

// Code 2 means the folder exists but nothing in it matches, as with the empty "sub"; code 3 means
// the folder itself is missing.
TEST_F(FindFiles, FailuresNameTheMissingPart) {
  EXPECT_EQ(Find(folder_ / "missing.txt"), std::vector<std::string>{"<error 2>"});
  EXPECT_EQ(Find(folder_ / "missing\\*"), std::vector<std::string>{"<error 3>"});
  EXPECT_EQ(Find(folder_ / "missing\\x.txt"), std::vector<std::string>{"<error 3>"});
  EXPECT_EQ(Find(folder_ / "sub\\*.txt"), std::vector<std::string>{"<error 2>"});
  EXPECT_EQ(Find(folder_ / "noext\\*"), std::vector<std::string>{"<error 123>"});  // a file as folder
}

#ifndef _WIN32
// NTFS lists a folder in the order of its upper-case names; the Linux layer does
// the same, so listings do not depend on the order of creation.
TEST_F(FindFiles, LinuxListsInUpperCaseNameOrder) {
  // Compared in upper case, A1 < ALPHA < BETA. Plain byte order would put "Beta.TXT" first, since
  // capitals sort before small letters.
  EXPECT_EQ(Find(folder_ / "*"),
            (std::vector<std::string>{".", "..", "a1.txt", "alpha.txt", "Beta.TXT", "gamma.dat",
                                      "noext", "sub"}));
}

TEST(FindRoot, LinuxRootHasNoDotEntries) {
  for (const std::string& name : Find("\\*")) {
    EXPECT_NE(name, ".");
    EXPECT_NE(name, "..");
  }
}
#endif

}  // namespace
}  // namespace lbx::platform
