// Attributes, read-only files, folders, deleting and renaming.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/FileSystem.h"
#include "tests/platform/ScratchFolder.h"

namespace lbx::platform {
namespace {

using testing::ReadWholeFile;
using testing::ScratchFolder;
using testing::WriteWholeFile;

// Scratch files sit in a ScratchFolder whose destructor removes the tree, so a failed ASSERT,
// which returns from the test at once, still cleans up.
TEST(FileAttributes, FilesFoldersAndMissingNames) {
  ScratchFolder folder;
  const std::string file = folder / "file.txt";
  ASSERT_TRUE(WriteWholeFile(file, "x"));
  // The mask keeps just the two bits under test, because a new file may carry others such as
  // archive; comparing the whole value would tie the test to them.
  EXPECT_EQ(GetFileAttributes(file.c_str()) & (kAttributeDirectory | kAttributeReadOnly), 0u);
  EXPECT_NE(GetFileAttributes(folder.Path().c_str()) & kAttributeDirectory, 0u);

  // GetLastError is read straight after each failing call, since the next platform call may
  // overwrite it.
  EXPECT_EQ(GetFileAttributes((folder / "missing.txt").c_str()), kInvalidAttributes);
  EXPECT_EQ(GetLastError(), kErrorFileNotFound);
  EXPECT_FALSE(SetFileAttributes((folder / "missing.txt").c_str(), kAttributeNormal));
  EXPECT_EQ(GetLastError(), kErrorFileNotFound);
  // Here the parent "missing" does not exist either, which gives path-not-found; above, the parent
  // existed and only the last name was absent, which gives file-not-found.
  EXPECT_EQ(GetFileAttributes((folder / "missing\\x.txt").c_str()), kInvalidAttributes);
  EXPECT_EQ(GetLastError(), kErrorPathNotFound);
}

TEST(FileAttributes, ReadOnlyRefusesWritingAndDeletingUntilCleared) {
  ScratchFolder folder;
  const std::string name = folder / "locked.txt";
  ASSERT_TRUE(WriteWholeFile(name, "keep"));
  ASSERT_TRUE(SetFileAttributes(name.c_str(), kAttributeReadOnly | kAttributeArchive));
#ifdef _WIN32
  // Wine maps read-only to the Unix permissions, which do not stop root; Windows
  // itself and the Linux layer refuse writers all the same. (cmake/wine-run sets
  // WINEPREFIX, which Wine passes on to the program.)
  if (std::getenv("WINEPREFIX") != nullptr) GTEST_SKIP() << "Wine does not enforce read-only";
#endif
  EXPECT_NE(GetFileAttributes(name.c_str()) & kAttributeReadOnly, 0u);

  // Two ways to open for writing: OpenExisting leaves the content alone, while CreateAlways would
  // empty the file, so the later check for "keep" matters mostly for the second.
  for (const FileCreation creation : {FileCreation::OpenExisting, FileCreation::CreateAlways}) {
    const FileHandle file = OpenFile(name.c_str(), FileAccess::Write, FileShare::Read, creation, 0);
    EXPECT_EQ(file, kInvalidFileHandle);
    // A handle that was wrongly granted is closed, or it would stay open and could make the
    // DeleteFile check below fail for a different reason on Windows.
    if (file != kInvalidFileHandle) {
      CloseFile(file);
    } else {
      EXPECT_EQ(GetLastError(), kErrorAccessDenied);
    }
  }
  EXPECT_FALSE(DeleteFile(name.c_str()));
  EXPECT_EQ(GetLastError(), kErrorAccessDenied);
  EXPECT_EQ(ReadWholeFile(name), "keep");  // refused writers did not truncate it

  // The call sets the whole attribute set rather than adding to it, so passing archive without the
  // read-only bit is what clears the lock.
  ASSERT_TRUE(SetFileAttributes(name.c_str(), kAttributeArchive));
  EXPECT_EQ(GetFileAttributes(name.c_str()) & kAttributeReadOnly, 0u);
  EXPECT_TRUE(WriteWholeFile(name, "changed"));
  EXPECT_TRUE(DeleteFile(name.c_str()));
  EXPECT_EQ(GetFileAttributes(name.c_str()), kInvalidAttributes);
}

TEST(FileAttributes, NewFileCreatedReadOnlyIsStillWritableThroughItsHandle) {
  ScratchFolder folder;
  const std::string name = folder / "new.txt";
  // The read-only attribute goes to the new file and binds later opens; the handle from this
  // creating call keeps the write access it asked for.
  const FileHandle file = OpenFile(name.c_str(), FileAccess::Write, FileShare::Read,
                                   FileCreation::CreateNew, kAttributeReadOnly);
  ASSERT_NE(file, kInvalidFileHandle);
  std::uint32_t done = 0;
  EXPECT_TRUE(WriteFile(file, "data", 4, &done));
  EXPECT_TRUE(CloseFile(file));
  EXPECT_EQ(ReadWholeFile(name), "data");
  // The file is left read-only on purpose; RemoveTree sets kAttributeNormal before it deletes each
  // file, so cleanup still succeeds.
  EXPECT_NE(GetFileAttributes(name.c_str()) & kAttributeReadOnly, 0u);
}

#ifndef _WIN32
// Linux cannot store "hidden"; a leading dot is its convention for it.
TEST(FileAttributes, DotNamesReportHiddenOnLinux) {
  ScratchFolder folder;
  ASSERT_TRUE(WriteWholeFile(folder / ".profile", "x"));
  ASSERT_TRUE(WriteWholeFile(folder / "visible", "x"));
  EXPECT_NE(GetFileAttributes((folder / ".profile").c_str()) & kAttributeHidden, 0u);
  EXPECT_EQ(GetFileAttributes((folder / "visible").c_str()) & kAttributeHidden, 0u);
  // The last component "." starts with a dot but names the folder itself, so it must not count as
  // a hidden name.
  EXPECT_EQ(GetFileAttributes((folder.Path() + "\\.").c_str()) & kAttributeHidden, 0u);
  // Hidden and system are accepted and have no effect.
  EXPECT_TRUE(SetFileAttributes((folder / "visible").c_str(), kAttributeHidden | kAttributeSystem));
  // Compared whole, without a mask: had the hidden, system or read-only bit stuck, the value would
  // differ from plain archive.
  EXPECT_EQ(GetFileAttributes((folder / "visible").c_str()), kAttributeArchive);
}
#endif

TEST(Folders, CreateRemoveAndTheirErrors) {
  ScratchFolder folder;
  const std::string sub = folder / "sub";
  EXPECT_TRUE(CreateDirectory(sub.c_str()));
  EXPECT_FALSE(CreateDirectory(sub.c_str()));
  EXPECT_EQ(GetLastError(), kErrorAlreadyExists);
  // Only one level is created per call: "a" does not exist, so "a\b" fails instead of making both.
  EXPECT_FALSE(CreateDirectory((folder / "a\\b").c_str()));
  EXPECT_EQ(GetLastError(), kErrorPathNotFound);

  // The inner file serves twice: it makes the folder non-empty, and it is the non-folder that
  // RemoveDirectory must refuse below.
  ASSERT_TRUE(WriteWholeFile(sub + "\\inner.txt", "x"));
  EXPECT_FALSE(RemoveDirectory(sub.c_str()));
  EXPECT_EQ(GetLastError(), kErrorDirectoryNotEmpty);
  EXPECT_FALSE(DeleteFile(sub.c_str()));  // DeleteFile never removes a folder
  EXPECT_EQ(GetLastError(), kErrorAccessDenied);
  EXPECT_FALSE(RemoveDirectory((sub + "\\inner.txt").c_str()));
  EXPECT_EQ(GetLastError(), kErrorNotADirectory);

  // The file has to go first, as the folder can only be removed once it is empty.
  EXPECT_TRUE(DeleteFile((sub + "\\inner.txt").c_str()));
  EXPECT_TRUE(RemoveDirectory(sub.c_str()));
  EXPECT_EQ(GetFileAttributes(sub.c_str()), kInvalidAttributes);
  // The parent still exists, so a second removal reports file-not-found, not path-not-found.
  EXPECT_FALSE(RemoveDirectory(sub.c_str()));
  EXPECT_EQ(GetLastError(), kErrorFileNotFound);
  EXPECT_FALSE(DeleteFile(sub.c_str()));
  EXPECT_EQ(GetLastError(), kErrorFileNotFound);
}

TEST(MoveFile, RenamesButNeverReplaces) {
  ScratchFolder folder;
  const std::string from = folder / "from.txt";
  const std::string to = folder / "to.txt";
  ASSERT_TRUE(WriteWholeFile(from, "moved"));
  ASSERT_TRUE(WriteWholeFile(to, "present"));
  // Both names exist, so this must fail and leave both files as they were; the same call succeeds
  // below once the target is deleted.
  EXPECT_FALSE(MoveFile(from.c_str(), to.c_str()));
  EXPECT_EQ(GetLastError(), kErrorAlreadyExists);
  EXPECT_EQ(ReadWholeFile(to), "present");

  ASSERT_TRUE(DeleteFile(to.c_str()));
  EXPECT_TRUE(MoveFile(from.c_str(), to.c_str()));
  EXPECT_EQ(ReadWholeFile(to), "moved");
  EXPECT_EQ(GetFileAttributes(from.c_str()), kInvalidAttributes);
  // "other.txt" is free, so the error can only come from the source, which the successful move
  // took away.
  EXPECT_FALSE(MoveFile(from.c_str(), (folder / "other.txt").c_str()));
  EXPECT_EQ(GetLastError(), kErrorFileNotFound);

  // Folders move too.
  ASSERT_TRUE(CreateDirectory((folder / "dir").c_str()));
  EXPECT_TRUE(MoveFile((folder / "dir").c_str(), (folder / "renamed").c_str()));
  EXPECT_NE(GetFileAttributes((folder / "renamed").c_str()) & kAttributeDirectory, 0u);
}

TEST(MoveFileReplacing, ReplacesFilesButNeitherFoldersNorReadOnlyFiles) {
  ScratchFolder folder;
  const std::string from = folder / "from.txt";
  const std::string to = folder / "to.txt";
  ASSERT_TRUE(WriteWholeFile(from, "new"));
  ASSERT_TRUE(WriteWholeFile(to, "old"));
  // The same situation that MoveFile refuses with kErrorAlreadyExists: here the old content gives
  // way to the new.
  EXPECT_TRUE(MoveFileReplacing(from.c_str(), to.c_str()));
  EXPECT_EQ(ReadWholeFile(to), "new");
  EXPECT_EQ(GetFileAttributes(from.c_str()), kInvalidAttributes);
  // A missing source leaves the target as it is.
  EXPECT_FALSE(MoveFileReplacing(from.c_str(), to.c_str()));
  EXPECT_EQ(GetLastError(), kErrorFileNotFound);
  EXPECT_EQ(ReadWholeFile(to), "new");
  // A target that does not exist yet is simply the new name.
  ASSERT_TRUE(WriteWholeFile(from, "third"));
  EXPECT_TRUE(MoveFileReplacing(from.c_str(), (folder / "fresh.txt").c_str()));
  EXPECT_EQ(ReadWholeFile(folder / "fresh.txt"), "third");

  // The source is written again because the move to "fresh.txt" used it up; its distinct text
  // shows afterwards whether either refused move touched a file.
  ASSERT_TRUE(WriteWholeFile(from, "refused"));
  ASSERT_TRUE(SetFileAttributes(to.c_str(), kAttributeReadOnly));
  EXPECT_FALSE(MoveFileReplacing(from.c_str(), to.c_str()));
  EXPECT_EQ(GetLastError(), kErrorAccessDenied);
  EXPECT_EQ(ReadWholeFile(to), "new");
  ASSERT_TRUE(SetFileAttributes(to.c_str(), kAttributeNormal));

  // The folder is empty, so the refusal is due to its being a folder and not to anything inside
  // it.
  ASSERT_TRUE(CreateDirectory((folder / "dir").c_str()));
  EXPECT_FALSE(MoveFileReplacing(from.c_str(), (folder / "dir").c_str()));
  EXPECT_EQ(GetLastError(), kErrorAccessDenied);
  EXPECT_NE(GetFileAttributes((folder / "dir").c_str()) & kAttributeDirectory, 0u);
  // Neither refused move may consume its source, so the text written before both is still there.
  EXPECT_EQ(ReadWholeFile(from), "refused");
}

}  // namespace
}  // namespace lbx::platform
