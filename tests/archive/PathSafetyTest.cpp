// Extraction never writes outside the target folder: not through stored
// names that climb out or are absolute, and not through links that already
// stand inside the target folder.
#include <gtest/gtest.h>

#include <filesystem>

#include "ArchiveTestSupport.h"
#include "packer/BlockWriter.h"

namespace lbx {
namespace {

using namespace archivetest;

// Returns false instead of throwing when the link cannot be made, so that the caller can skip its
// test.
bool MakeFolderLink(const std::string& target, const std::string& link) {
  std::error_code error;
  std::string t = target;
  std::string l = link;
#ifndef _WIN32
  // Outside Windows std::filesystem takes a backslash as an ordinary character of a name, so the
  // tests' paths have to be converted first.
  for (char& c : t) if (c == '\\') c = '/';
  for (char& c : l) if (c == '\\') c = '/';
#endif
  std::filesystem::create_directory_symlink(t, l, error);
  return !error;
}

// Names of everything below a folder, recursively, relative to it.
void Collect(const std::string& folder, const std::string& prefix, std::vector<std::string>& names) {
  platform::FindData entry;
  const platform::FindHandle search = platform::FindFirstFile((folder + "\\*").c_str(), &entry);
  // A folder that cannot be searched adds no names, so an empty result alone does not prove that
  // the folder exists.
  if (search == platform::kInvalidFindHandle) return;
  do {
    const std::string name = entry.fileName;
    // In a do-while loop continue goes to the condition, so the search still moves on to the next
    // entry.
    if (name == "." || name == "..") continue;
    names.push_back(prefix + name);
    // A link is listed by its own name but not entered. Otherwise names from outside the folder
    // would appear as if they were inside, and a link to a parent could recurse without end.
    if ((entry.fileAttributes & platform::kAttributeDirectory) && !platform::IsSymbolicLink((folder + "\\" + name).c_str())) {
      Collect(folder + "\\" + name, prefix + name + "\\", names);
    }
  } while (platform::FindNextFile(search, &entry));
  platform::FindClose(search);
}

class PathSafety : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(scratch.Ok());
    // The target lies two levels down, so that names climbing out have room.
    ASSERT_TRUE(platform::CreateDirectory((scratch / "a").c_str()));
    ASSERT_TRUE(platform::CreateDirectory((scratch / "a\\b").c_str()));
    // Only the name is set here. Tests that need the folder to exist beforehand create it
    // themselves.
    target = scratch / "a\\b\\target";
  }
  std::vector<std::string> Everything() {
    std::vector<std::string> names;
    Collect(scratch.Path(), "", names);
    // The order in which a search returns names is not fixed, so they are sorted before comparing.
    std::sort(names.begin(), names.end());
    return names;
  }

  ScratchFolder scratch;
  ExtractorHarness h;
  std::string target;
};

TEST_F(PathSafety, ClimbingAndAbsoluteNamesLandInsideTheTarget) {
  const std::string path = scratch / "evil.lbx";
  // Each ".." step goes with its separator; the folders before it stay.
  const char* names[] = {"..\\..\\up1", "../../up2",   "a\\..\\..\\..\\up3",      "\\absolute1",
                         "/absolute2",  "C:\\drive\\f", "\\\\server\\share\\unc"};
  WriteArchive(path, {}, [&](ArchiveWriter& w) {
    int i = 0;
    for (const char* name : names) {
      ASSERT_EQ(w.AddStoredFile(File(name), ToBytes("payload" + std::to_string(i++))), kResultOk);
    }
  });
  ASSERT_EQ(h.Open(path), kResultOk);
  EXPECT_EQ(h.Extract(target), kResultOk);
  // The whole scratch tree is listed, archive included, so one stray file anywhere in it makes the
  // comparison fail.
  std::vector<std::string> expected = {"a",
                                       "a\\b",
                                       "a\\b\\target",
                                       "a\\b\\target\\a",
                                       "a\\b\\target\\a\\up3",
                                       "a\\b\\target\\absolute1",
                                       "a\\b\\target\\absolute2",
                                       "a\\b\\target\\drive",
                                       "a\\b\\target\\drive\\f",
                                       "a\\b\\target\\unc",
                                       "a\\b\\target\\up1",
                                       "a\\b\\target\\up2",
                                       "evil.lbx"};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(Everything(), expected);
}

// This name has no separator for the ".." rule to remove it with, and joined to the target it
// would mean the parent folder "a\b". The entry is refused with an error instead of being renamed.
TEST_F(PathSafety, ANameThatIsTwoDotsIsRefused) {
  const std::string path = scratch / "dots.lbx";
  WriteArchive(path, {}, [&](ArchiveWriter& w) { ASSERT_EQ(w.AddStoredFile(File(".."), ToBytes("x")), kResultOk); });
  ASSERT_TRUE(platform::CreateDirectory(target.c_str()));
  // Taken before the pass, to show that the entry's attributes were not applied to the parent
  // folder.
  const std::uint32_t before = platform::GetFileAttributes((scratch / "a\\b").c_str());
  ASSERT_EQ(h.Open(path), kResultOk);
  EXPECT_EQ(h.Extract(target), kResultFileAccess);
  EXPECT_TRUE(h.recorder.replaceQueries.empty());  // the parent is not even looked at
  EXPECT_EQ(platform::GetFileAttributes((scratch / "a\\b").c_str()), before);
}

// Windows reserves these names in upper or lower case and with an extension too. The cases put one
// in a file name, below a folder, in a folder entry and in the middle of a path.
TEST_F(PathSafety, DeviceNamesAreRefusedLikeOtherUnsafeTargets) {
  struct Case {
    bool folder;
    const char* name;
  } cases[] = {{false, "nul.txt"}, {false, "docs\\CON"}, {true, "aux"}, {false, "lpt1\\f.txt"}};
  // Created up front, so that an empty listing below means an existing folder with nothing in it.
  ASSERT_TRUE(platform::CreateDirectory(target.c_str()));
  for (const Case& c : cases) {
    const std::string path = scratch / "device.lbx";
    WriteArchive(path, {}, [&](ArchiveWriter& w) {
      if (c.folder) {
        ASSERT_EQ(w.AddFolder(Folder(c.name)), kResultOk);
      } else {
        ASSERT_EQ(w.AddStoredFile(File(c.name), ToBytes("to a device")), kResultOk);
      }
      ASSERT_EQ(w.AddStoredFile(File("later.txt"), ToBytes("later")), kResultOk);
    });
    // A new recorder for each case, so that nothing recorded for one case is counted in the next.
    h.recorder = Recorder{};
    ASSERT_EQ(h.Open(path), kResultOk);
    EXPECT_EQ(h.Extract(target), kResultFileAccess) << c.name;
    h.extractor.Close();
    // Nothing is created for the refused entry, and the pass ends there.
    std::vector<std::string> inside;
    // Empty also means that "docs" was not made on the way to "docs\CON" and that later.txt, which
    // has a harmless name, was not reached.
    Collect(target, "", inside);
    EXPECT_TRUE(inside.empty()) << c.name;
  }
}

TEST_F(PathSafety, LinksInsideTheTargetAreNotFollowed) {
  ASSERT_TRUE(platform::CreateDirectory(target.c_str()));
  const std::string outside = scratch / "outside";
  ASSERT_TRUE(platform::CreateDirectory(outside.c_str()));
  ASSERT_TRUE(WriteWholeFile(outside + "\\victim.txt", ToBytes("precious")));
  // Creating links can need a privilege, on Windows for example, so failure here skips the test
  // rather than failing it.
  if (!MakeFolderLink(outside, target + "\\link")) GTEST_SKIP() << "no symbolic links here";

  // The cases overwrite a file behind the link, create one there, create one in a new subfolder,
  // create a folder, and use the link's own name as the file to write.
  struct Case {
    bool folder;
    const char* name;
  } cases[] = {{false, "link\\victim.txt"}, {false, "link\\new.txt"}, {false, "link\\deeper\\new.txt"},
               {true, "link\\made"},        {false, "link"}};
  for (const Case& c : cases) {
    const std::string path = scratch / "link.lbx";
    WriteArchive(path, {}, [&](ArchiveWriter& w) {
      if (c.folder) {
        ASSERT_EQ(w.AddFolder(Folder(c.name)), kResultOk);
      } else {
        ASSERT_EQ(w.AddStoredFile(File(c.name), ToBytes("overwritten")), kResultOk);
      }
      ASSERT_EQ(w.AddStoredFile(File("fine.txt"), ToBytes("fine")), kResultOk);
    });
    h.recorder = Recorder{};
    ASSERT_EQ(h.Open(path), kResultOk);
    EXPECT_EQ(h.Extract(target), kResultFileAccess) << c.name;
    // The refusal comes before any question about replacing, so no answer of the callback could
    // let the write through.
    EXPECT_TRUE(h.recorder.replaceQueries.empty()) << c.name;
    h.extractor.Close();
    std::vector<std::string> inside;
    Collect(outside, "", inside);
    // Collect starts at the real folder here, because it would not go through the link.
    EXPECT_EQ(inside, std::vector<std::string>{"victim.txt"}) << c.name;
    EXPECT_EQ(ReadWholeFile(outside + "\\victim.txt"), ToBytes("precious")) << c.name;
    // The link itself must survive as well, which matters most for the entry named "link".
    EXPECT_TRUE(platform::IsSymbolicLink((target + "\\link").c_str()));
  }
  // The same names extract normally where no link stands in the way.
  const std::string path = scratch / "plain.lbx";
  WriteArchive(path, {}, [&](ArchiveWriter& w) {
    ASSERT_EQ(w.AddStoredFile(File("real\\victim.txt"), ToBytes("fresh")), kResultOk);
  });
  ASSERT_EQ(h.Open(path), kResultOk);
  EXPECT_EQ(h.Extract(target), kResultOk);
  // Shows that the refusals above come from the link and not from the name victim.txt or from
  // having a subfolder.
  EXPECT_EQ(ReadWholeFile(target + "\\real\\victim.txt"), ToBytes("fresh"));
}

}  // namespace
}  // namespace lbx
