#include "startup/FileHelpers.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/System.h"
#include "platform/Time.h"
#include "startup/PathHelpers.h"

namespace lbx {
namespace {

// Works depth first, because a folder can be removed only once it is empty. Failures are ignored,
// so cleanup goes as far as it can.
void RemoveTree(const std::string& folder) {
  FindData entry;
  platform::FindHandle search = platform::FindFirstFile((folder + "\\*").c_str(), &entry);
  if (search != platform::kInvalidFindHandle) {
    do {
      std::string name = entry.fileName;
      // In a do-while loop, continue still evaluates the condition and so moves to the next entry.
      // Without this skip, "." would make the function recurse into the same folder without end.
      if (name == "." || name == "..") continue;
      std::string path = folder + "\\" + name;
      // Windows refuses to delete a read-only file, and a test may leave one behind.
      platform::SetFileAttributes(path.c_str(), platform::kAttributeNormal);
      if ((entry.fileAttributes & platform::kAttributeDirectory) != 0) {
        RemoveTree(path);
      } else {
        platform::DeleteFile(path.c_str());
      }
    } while (platform::FindNextFile(search, &entry));
    // The search must be closed before the folder is removed, since an open search keeps the
    // folder in use on Windows.
    platform::FindClose(search);
  }
  platform::RemoveDirectory(folder.c_str());
}

// Each test works in a fresh folder below the temporary folder and removes it.
class FileHelpersTest : public testing::Test {
 protected:
  void SetUp() override {
    char temp[kPathSize];
    ASSERT_NE(platform::GetTempPath(sizeof temp, temp), 0u);
    std::uint32_t stamp = platform::GetSystemTimeAsFileTime().lowDateTime;
    // Creating a folder fails if the name is taken, so success means the folder is new and belongs
    // to this test. A taken name moves on to the next number, for up to 100 tries.
    for (int attempt = 0; attempt < 100 && root_.empty(); ++attempt) {
      std::string candidate = std::string(temp) + "lbx-files-" + std::to_string(stamp + attempt);
      if (platform::CreateDirectory(candidate.c_str())) root_ = candidate;
    }
    // A fatal failure here keeps the test body from running, so tests can rely on root_ being set.
    ASSERT_FALSE(root_.empty());
  }
  void TearDown() override {
    // TearDown also runs after a failed SetUp. With an empty root_, RemoveTree would search "\*"
    // and start deleting at the root of the drive.
    if (!root_.empty()) RemoveTree(root_);
  }

  std::string Path(const char* relative) const { return root_ + "\\" + relative; }

  // Replaces any earlier contents, because "wb" truncates. The terminator is not written. A failed
  // ASSERT leaves only this helper, so the calling test goes on with the failure recorded.
  void WriteText(const std::string& path, const char* text) const {
    FileHandle file = FileOpen(path.c_str(), "wb");
    ASSERT_NE(file, kInvalidFileHandle) << path;
    auto length = static_cast<std::uint32_t>(std::strlen(text));
    ASSERT_EQ(FileWrite(file, text, length), length);
    ASSERT_EQ(FileClose(file), 1);
  }

  // Reads once, so only the first 256 bytes are returned. Failures come back as marker texts,
  // which show up in the caller's comparison; an empty file gives "".
  std::string ReadText(const std::string& path) const {
    FileHandle file = FileOpen(path.c_str(), "rb");
    if (file == kInvalidFileHandle) return "<missing>";
    char buffer[256];
    std::int64_t count = FileRead(file, buffer, sizeof buffer);
    FileClose(file);
    return count < 0 ? "<error>" : std::string(buffer, static_cast<std::size_t>(count));
  }

  // Stays empty until SetUp has created the folder, and has no trailing backslash; Path adds the
  // separator.
  std::string root_;
};

// The first character decides what a mode does, and the meanings differ from those of C's fopen:
// "ab" neither creates a file nor appends, and "b+" creates and truncates.
TEST_F(FileHelpersTest, OpenModesByFirstCharacter) {
  const struct {
    const char* mode;
    bool createsMissing;
    bool truncates;
    bool reads;
    bool writes;
  } cases[] = {
      {"ab", false, false, true, true},  {"b+", true, true, true, true},
      {"rb", false, false, true, false}, {"r", false, false, true, false},
      {"vb", false, false, false, true}, {"wb", true, true, false, true},
      {"wt", true, true, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    std::string missing = Path("missing.bin");
    FileHandle file = FileOpen(missing.c_str(), c.mode);
    EXPECT_EQ(file != kInvalidFileHandle, c.createsMissing);
    if (file != kInvalidFileHandle) {
      EXPECT_EQ(FileClose(file), 1);
      std::uint32_t attributes = platform::GetFileAttributes(missing.c_str());
      ASSERT_NE(attributes, platform::kInvalidAttributes);
      EXPECT_NE(attributes & platform::kAttributeArchive, 0u);
      // The next mode in the table must find this name missing again.
      EXPECT_EQ(FileDelete(missing.c_str()), 1);
    } else {
      EXPECT_EQ(IsExistingFile(missing.c_str()), 0);
    }

    std::string present = Path("present.bin");
    // Each mode starts from the same five bytes, whatever the mode before it wrote.
    WriteText(present, "hello");
    file = FileOpen(present.c_str(), c.mode);
    ASSERT_NE(file, kInvalidFileHandle);
    EXPECT_EQ(FileGetSize(file), c.truncates ? 0 : 5);
    char byte = 0;
    // A handle without read access gives -1, while a truncated file gives 0 for end of file.
    // Otherwise the one byte is read.
    EXPECT_EQ(FileRead(file, &byte, 1), c.reads ? (c.truncates ? 0 : 1) : -1);
    // The read may have moved the position by one. Without going back, "ab" would write over the
    // second character and leave "hJllo".
    EXPECT_EQ(FileSeek(file, 0, SeekOrigin::Begin), 0);
    EXPECT_EQ(FileWrite(file, "J", 1), c.writes ? 1 : -1);
    EXPECT_EQ(FileClose(file), 1);
    std::string expected = c.truncates ? "" : "hello";
    // A write replaces one byte in place, so an untruncated "hello" becomes "Jello", while a
    // truncated file holds just "J".
    if (c.writes) expected = c.truncates ? "J" : "Jello";
    EXPECT_EQ(ReadText(present), expected);
  }
}

TEST_F(FileHelpersTest, UnknownModeTouchesNothing) {
  std::string present = Path("present.bin");
  std::string missing = Path("missing.bin");
  WriteText(present, "hello");
  // Modes are case-sensitive, and only the first character counts: "+w" and " w" are refused
  // although a "w" follows.
  for (const char* mode : {"x", "R", "W", "A", "", "+w", " w", "cb"}) {
    SCOPED_TRACE(mode);
    EXPECT_EQ(FileOpen(present.c_str(), mode), kInvalidFileHandle);
    EXPECT_EQ(FileOpen(missing.c_str(), mode), kInvalidFileHandle);
    EXPECT_EQ(IsExistingFile(missing.c_str()), 0);
  }
  // Checked after the loop, so it covers all the refused modes: none truncated the file.
  EXPECT_EQ(ReadText(present), "hello");
}

TEST_F(FileHelpersTest, PositionsAndSizesAre64Bit) {
  std::string name = Path("data.bin");
  FileHandle file = FileOpen(name.c_str(), "b");
  ASSERT_NE(file, kInvalidFileHandle);
  EXPECT_EQ(FileWrite(file, "0123456789", 10), 10);
  EXPECT_EQ(FileTell(file), 10);
  EXPECT_EQ(FileGetSize(file), 10);
  EXPECT_EQ(FileSeek(file, 3, SeekOrigin::Begin), 3);
  EXPECT_EQ(FileSeek(file, 2, SeekOrigin::Current), 5);
  // Two bytes before the end of ten is position 8, so the following 8-byte read gets only "89" and
  // stops at position 10.
  EXPECT_EQ(FileSeek(file, -2, SeekOrigin::End), 8);
  char buffer[8] = {};
  EXPECT_EQ(FileRead(file, buffer, sizeof buffer), 2);
  EXPECT_EQ(std::string(buffer, 2), "89");
  // At the end of the file a read returns 0, which keeps it apart from the -1 of a failure.
  EXPECT_EQ(FileRead(file, buffer, sizeof buffer), 0);
  EXPECT_EQ(FileSeek(file, -1, SeekOrigin::Begin), -1);
  // The refused seek before the start must leave the position where the reads ended.
  EXPECT_EQ(FileTell(file), 10);

  // Beyond 4 GiB: the high half of the position must survive.
  const std::int64_t far = (std::int64_t{1} << 32) + 7;
  // If only the low 32 bits were kept, the result would be 7. Seeking past the end does not
  // enlarge the file, so the test needs no 4 GiB of disk space.
  EXPECT_EQ(FileSeek(file, far, SeekOrigin::Begin), far);
  EXPECT_EQ(FileTell(file), far);
  EXPECT_EQ(FileClose(file), 1);
}

TEST_F(FileHelpersTest, InvalidHandleResults) {
  char byte = 0;
  EXPECT_EQ(FileClose(kInvalidFileHandle), 0);
  EXPECT_EQ(FileRead(kInvalidFileHandle, &byte, 1), -1);
  EXPECT_EQ(FileWrite(kInvalidFileHandle, &byte, 1), -1);
  EXPECT_EQ(FileSeek(kInvalidFileHandle, 0, SeekOrigin::Begin), -1);
  EXPECT_EQ(FileTell(kInvalidFileHandle), -1);
  EXPECT_EQ(FileGetSize(kInvalidFileHandle), -1);
  // The numbers are the valid date and time built in DosTimeIsLocalAndSetsAllTimes (41 << 9 | 6 <<
  // 5 | 15 is 21199), so only the handle can cause the failure.
  EXPECT_NE(FileSetDosTime(kInvalidFileHandle, 21199, 25692), 0u);
}

TEST_F(FileHelpersTest, DeleteReportsWhetherAFileWent) {
  std::string name = Path("gone.txt");
  WriteText(name, "x");
  EXPECT_EQ(FileDelete(name.c_str()), 1);
  // The same call on the name just deleted returns 0, so a missing file is not reported as
  // deleted.
  EXPECT_EQ(FileDelete(name.c_str()), 0);
}

TEST_F(FileHelpersTest, ResetAttributesClearsReadOnly) {
  std::string name = Path("locked.txt");
  WriteText(name, "x");
  EXPECT_EQ(FileSetAttributes(name.c_str(), platform::kAttributeReadOnly), 0u);
  EXPECT_NE(platform::GetFileAttributes(name.c_str()) & platform::kAttributeReadOnly, 0u);
  EXPECT_EQ(FileResetAttributes(name.c_str()), 0u);
  std::uint32_t attributes = platform::GetFileAttributes(name.c_str());
  EXPECT_EQ(attributes & platform::kAttributeReadOnly, 0u);
  // Resetting does not just remove the read-only flag; it leaves the archive attribute set.
  EXPECT_NE(attributes & platform::kAttributeArchive, 0u);
  // The result is the system error code, here 2, which Windows uses for a file that is not found.
  EXPECT_EQ(FileSetAttributes(Path("missing.txt").c_str(), platform::kAttributeArchive), 2u);
}

// A FileTime is one 64-bit count split into two 32-bit halves, so both must match.
bool SameTime(const FileTime& a, const FileTime& b) {
  return a.lowDateTime == b.lowDateTime && a.highDateTime == b.highDateTime;
}

TEST_F(FileHelpersTest, DosTimeIsLocalAndSetsAllTimes) {
  std::string name = Path("dated.txt");
  WriteText(name, "x");
  // Mode "a" opens an existing file with write access and does not truncate it.
  FileHandle file = FileOpen(name.c_str(), "a");
  ASSERT_NE(file, kInvalidFileHandle);
  // 2021-06-15 12:34:56 local; the tests run at UTC+3, so 09:34:56 UTC.
  const std::uint16_t dosDate = (41 << 9) | (6 << 5) | 15;
  // DOS dates count years from 1980, so 2021 is 41. DOS times store seconds in steps of two, so 56
  // is stored as 28 and an odd second could not be represented.
  const std::uint16_t dosTime = (12 << 11) | (34 << 5) | (56 / 2);
  EXPECT_EQ(FileSetDosTime(file, dosDate, dosTime), 0u);
  // Low and high half of the count of 100-nanosecond steps since 1601 in UTC: 30892489 * 2^32 +
  // 3012960256.
  const FileTime expected{3012960256u, 30892489u};  // 132682232960000000
  FileTime creation{}, lastAccess{}, lastWrite{};
  ASSERT_TRUE(platform::GetFileTimes(file, &creation, &lastAccess, &lastWrite));
  EXPECT_TRUE(SameTime(lastWrite, expected)) << lastWrite.highDateTime << ":" << lastWrite.lowDateTime;
  EXPECT_TRUE(SameTime(lastAccess, expected));
#ifdef _WIN32
  // Linux keeps no settable creation time, so only Windows can show it.
  EXPECT_TRUE(SameTime(creation, expected));
#endif
  EXPECT_EQ(FileClose(file), 1);
}

TEST_F(FileHelpersTest, SetTimesLeavesAbsentTimes) {
  std::string name = Path("timed.txt");
  WriteText(name, "x");
  FileHandle file = FileOpen(name.c_str(), "a");
  ASSERT_NE(file, kInvalidFileHandle);
  const FileTime first{3012960256u, 30892489u};
  const FileTime second{0u, 30000000u};
  EXPECT_EQ(FileSetTimes(file, &first, &first, &first), 0u);
  // A null pointer means that time is left alone. The first call gave all three times a known
  // value, so the last access time must still equal first afterwards.
  EXPECT_EQ(FileSetTimes(file, nullptr, nullptr, &second), 0u);
  FileTime lastAccess{}, lastWrite{};
  ASSERT_TRUE(platform::GetFileTimes(file, nullptr, &lastAccess, &lastWrite));
  EXPECT_TRUE(SameTime(lastWrite, second));
  EXPECT_TRUE(SameTime(lastAccess, first));
  EXPECT_EQ(FileClose(file), 1);
}

TEST_F(FileHelpersTest, ExistenceQueries) {
  std::string file = Path("file.txt");
  std::string folder = Path("folder");
  WriteText(file, "abc");
  ASSERT_TRUE(platform::CreateDirectory(folder.c_str()));
  const struct {
    // FileFindFirst accepts files and folders alike, so the folder row has found 1 but
    // existingFile 0.
    std::string name;
    int directory;
    int existingFile;
    int found;
  } cases[] = {
      {file, 0, 1, 1},
      {folder, 1, 0, 1},
      {Path("missing"), 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(IsDirectory(c.name.c_str()), c.directory);
    EXPECT_EQ(IsExistingFile(c.name.c_str()), c.existingFile);
    FindData entry{};
    EXPECT_EQ(FileFindFirst(c.name.c_str(), &entry), c.found);
  }
  FindData entry{};
  ASSERT_EQ(FileFindFirst(file.c_str(), &entry), 1);
  // The entry holds the bare name, without the folder that was searched.
  EXPECT_STREQ(entry.fileName, "file.txt");
  EXPECT_EQ(entry.fileSizeLow, 3u);
}

TEST_F(FileHelpersTest, CreateDirectoryPathMakesEveryMissingLevel) {
  std::string deep = Path("a\\b\\c");
  EXPECT_EQ(CreateDirectoryPath(deep.c_str()), 1);
  EXPECT_EQ(IsDirectory(Path("a").c_str()), 1);
  EXPECT_EQ(IsDirectory(Path("a\\b").c_str()), 1);
  EXPECT_EQ(IsDirectory(deep.c_str()), 1);
  // Existing levels are skipped; a trailing backslash is dropped first.
  EXPECT_EQ(CreateDirectoryPath((Path("a\\b\\d") + "\\").c_str()), 1);
  EXPECT_EQ(IsDirectory(Path("a\\b\\d").c_str()), 1);
  // A path that already exists in full still counts as success.
  EXPECT_EQ(CreateDirectoryPath(deep.c_str()), 1);
}

TEST_F(FileHelpersTest, CreateDirectoryPathStopsAtAFile) {
  WriteText(Path("plain"), "x");
  // The first level is an ordinary file, so no folder can be made below it and the call reports 0.
  EXPECT_EQ(CreateDirectoryPath(Path("plain\\sub\\deeper").c_str()), 0);
  EXPECT_EQ(IsDirectory(Path("plain\\sub").c_str()), 0);
}

TEST_F(FileHelpersTest, CreateDirectoryPathOnARelativePathNeverCreatesItsFirstElement) {
  char previous[kPathSize];
  ASSERT_NE(platform::GetCurrentDirectory(sizeof previous, previous), 0u);
  // A relative path depends on the current directory, which is shared by the whole process, so the
  // old one is saved first.
  ASSERT_TRUE(platform::SetCurrentDirectory(root_.c_str()));
  // The first level tried is "top\mid", so a missing "top" makes it fail.
  int missingTop = CreateDirectoryPath("top\\mid\\low");
  // Recorded before the next line creates "top" by hand; afterwards it could no longer be told
  // whether the failed call had made it.
  bool topCreated = IsDirectory(Path("top").c_str()) != 0;
  ASSERT_TRUE(platform::CreateDirectory(Path("top").c_str()));
  int presentTop = CreateDirectoryPath("top\\mid\\low");
  // Restored before TearDown, since Windows does not remove a folder that is the current
  // directory. The results were kept in variables, so the expectations can follow afterwards.
  ASSERT_TRUE(platform::SetCurrentDirectory(previous));

  EXPECT_EQ(missingTop, 0);
  EXPECT_FALSE(topCreated);
  EXPECT_EQ(presentTop, 1);
  EXPECT_EQ(IsDirectory(Path("top\\mid\\low").c_str()), 1);
}

TEST_F(FileHelpersTest, CreateFileForWriting) {
  // Missing folders are made.
  std::string nested = Path("new\\folder\\out.txt");
  FileHandle file = CreateFileForWriting(nested.c_str());
  ASSERT_NE(file, kInvalidFileHandle);
  EXPECT_EQ(FileWrite(file, "data", 4), 4);
  EXPECT_EQ(FileClose(file), 1);
  EXPECT_EQ(ReadText(nested), "data");

  // An existing read-only file loses its attributes and is truncated.
  std::string locked = Path("locked.txt");
  WriteText(locked, "old contents");
  ASSERT_EQ(FileSetAttributes(locked.c_str(), platform::kAttributeReadOnly), 0u);
  file = CreateFileForWriting(locked.c_str());
  ASSERT_NE(file, kInvalidFileHandle);
  // Size 0 shows that "old contents" was dropped on opening, before anything is written.
  EXPECT_EQ(FileGetSize(file), 0);
  EXPECT_EQ(FileClose(file), 1);
  EXPECT_EQ(platform::GetFileAttributes(locked.c_str()) & platform::kAttributeReadOnly, 0u);

  // A folder cannot be replaced by a file, nor can a file stand in for a folder.
  EXPECT_EQ(CreateFileForWriting(Path("new\\folder").c_str()), kInvalidFileHandle);
  // locked.txt is a file by now, so creating the missing folders for inner.txt cannot succeed.
  EXPECT_EQ(CreateFileForWriting((locked + "\\inner.txt").c_str()), kInvalidFileHandle);
}

TEST_F(FileHelpersTest, AReplacementIsWrittenBesideTheFileAndPutInItsPlace) {
  const std::string target = Path("data.bin");
  WriteText(target, "old");
  char first[kPathSize];
  FileHandle file = CreateFileBeside(target.c_str(), false, first, kPathSize);
  ASSERT_NE(file, kInvalidFileHandle);
  EXPECT_EQ(std::string(first), target + ".~lbx");
  EXPECT_EQ(FileWrite(file, "new", 3), 3);
  EXPECT_EQ(FileClose(file), 1);
  // A name that is taken is never opened again: the next one is used.
  char second[kPathSize];
  file = CreateFileBeside(target.c_str(), true, second, kPathSize);
  ASSERT_NE(file, kInvalidFileHandle);
  EXPECT_EQ(std::string(second), target + ".~lbx1");
  EXPECT_EQ(FileClose(file), 1);
  EXPECT_EQ(ReadText(target), "old");
  EXPECT_EQ(ReadText(first), "new");

  EXPECT_EQ(FileReplaceWith(target.c_str(), first), 1);
  EXPECT_EQ(ReadText(target), "new");
  EXPECT_EQ(IsExistingFile(first), 0);
  EXPECT_EQ(FileReplaceWith(target.c_str(), first), 0);
  EXPECT_EQ(ReadText(target), "new");

  // A temporary name that would not fit is not cut to one that does.
  char small[8];
  EXPECT_EQ(CreateFileBeside(target.c_str(), false, small, sizeof small), kInvalidFileHandle);
  EXPECT_EQ(small[0], '\0');
}

}  // namespace
}  // namespace lbx
