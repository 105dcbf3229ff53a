// lbx a followed by x, e, t and l: what goes in comes out, with its folders,
// times and attributes, in one file or across volumes, solid or not.
#include <gtest/gtest.h>

#include "ToolRunner.h"

namespace lbx::test {
namespace {

// Drives the built program on a small source tree made anew for every test and compares folder
// snapshots taken with Tree. The fixture keeps the source snapshot in source_, and Stored() turns
// it into what extraction must give back, so a test archives first, extracts into another folder
// and compares the maps. Checks that a snapshot can't hold, such as times, permissions, volume
// counts and listing text, are made separately. The 70000 bytes of this generator come from a
// fixed seed, so each run packs the same data.
std::string Pattern(std::size_t size) {
  std::string bytes(size, '\0');
  std::uint32_t seed = 7;
  for (char& c : bytes) {
    seed = seed * 1103515245u + 12345u;
    // Bits 16 to 23 are taken because the low bits of such a generator repeat quickly; bit 0
    // merely alternates.
    c = static_cast<char>(seed >> 16);
  }
  return bytes;
}

class RoundTripTest : public ToolTest {
 protected:
  void SetUp() override {
    ToolTest::SetUp();
    WriteText(Path("src/readme.txt"), "hello\n");
    WriteText(Path("src/docs/a.txt"), "alpha");
    WriteText(Path("src/docs/b.md"), "bravo");
    WriteText(Path("src/docs/sub/c.txt"), "charlie");
    WriteText(Path("src/bin.dat"), Pattern(70000));
    WriteText(Path("src/zero.txt"), "");
    fs::create_directories(Path("src/empty"));
    // Taken last, so that it holds everything written above, including the empty folder.
    source_ = Tree(Path("src"));
  }

  // The tree as x gives it back: everything below the folder "src".
  std::map<std::string, std::string> Stored() const {
    std::map<std::string, std::string> stored;
    for (const auto& [name, contents] : source_) stored["src/" + name] = contents;
    // Tree lists what is below a folder but not the folder itself, so the entry for "src" is added
    // by hand.
    stored["src"] = "<folder>";
    return stored;
  }

  std::map<std::string, std::string> source_;
};

TEST_F(RoundTripTest, FolderTreeComesBackWithItsPathsTimesAndAttributes) {
  // Read before archiving, as the reference for the extracted copy.
  const fs::file_time_type written = fs::last_write_time(Path("src/docs/a.txt"));
  fs::permissions(Path("src/docs/b.md"), fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);

  const ToolRun add = Run({"a", "arc.lbx", "src"});
  ASSERT_EQ(add.exitCode, 0) << add.err;
  const ToolRun extract = Run({"x", "arc.lbx", "-oout"});
  ASSERT_EQ(extract.exitCode, 0) << extract.err;
  // Ten entries: the folders src, docs, sub and empty, and the files readme.txt, a.txt, b.md,
  // c.txt, bin.dat and zero.txt.
  EXPECT_NE(extract.out.find("10 file(s)/folder(s) extracted, 0 error(s)."), std::string::npos) << extract.out;
  EXPECT_NE(extract.out.find("Extracting src\\docs\\a.txt, 100%\n"), std::string::npos) << extract.out;
  EXPECT_EQ(Tree(Path("out")), Stored());

  // Tree compares only names and contents, so time and permissions need checks of their own.
  const auto drift = fs::last_write_time(Path("out/src/docs/a.txt")) - written;
  EXPECT_LT(std::chrono::abs(drift), std::chrono::microseconds(1)) << "exact times are restored";
  EXPECT_EQ(fs::status(Path("out/src/docs/b.md")).permissions() & fs::perms::owner_write, fs::perms::none)
      << "read-only stays read-only";
  // The counterpart to b.md: without it, a tool that made every file read-only would pass.
  EXPECT_NE(fs::status(Path("out/src/docs/a.txt")).permissions() & fs::perms::owner_write, fs::perms::none);
}

// A folder argument keeps its own name and what is below it, while "../src/readme.txt" is stored
// as plain "readme.txt". The archive gets a full path because the program runs inside src here,
// whereas the extraction below runs in the scratch root.
TEST_F(RoundTripTest, StoredPathsAreRelativeToEachArgument) {
  // From inside src: "docs" and a file by a path with a folder.
  const ToolRun add = Run({"a", Path("arc.lbx").string(), "docs", "../src/readme.txt"}, {}, Path("src"));
  ASSERT_EQ(add.exitCode, 0) << add.err;
  ASSERT_EQ(Run({"x", "arc.lbx", "-oout"}).exitCode, 0);
  EXPECT_EQ(Tree(Path("out")), (std::map<std::string, std::string>{{"docs", "<folder>"},
                                                                   {"docs/a.txt", "alpha"},
                                                                   {"docs/b.md", "bravo"},
                                                                   {"docs/sub", "<folder>"},
                                                                   {"docs/sub/c.txt", "charlie"},
                                                                   {"readme.txt", "hello\n"}}));
}

TEST_F(RoundTripTest, ExtractWithoutPathsTestAndList) {
  ASSERT_EQ(Run({"a", "arc.lbx", "src/docs"}).exitCode, 0);
  const ToolRun flat = Run({"e", "arc.lbx", "-oflat"});
  ASSERT_EQ(flat.exitCode, 0) << flat.err;
  // Had e created a folder, it would show up here as "<folder>".
  EXPECT_EQ(Tree(Path("flat")), (std::map<std::string, std::string>{
                                    {"a.txt", "alpha"}, {"b.md", "bravo"}, {"c.txt", "charlie"}}));

  const ToolRun test = Run({"t", "arc.lbx"});
  EXPECT_EQ(test.exitCode, 0) << test.err;
  EXPECT_NE(test.out.find("All OK"), std::string::npos) << test.out;
  // The entries are stored below "docs", so a test that wrote files would leave that folder in the
  // scratch root.
  EXPECT_FALSE(fs::exists(Path("docs")));

  const ToolRun list = Run({"l", "arc.lbx"});
  ASSERT_EQ(list.exitCode, 0) << list.err;
  for (const char* expected : {"docs\\sub\\c.txt", "docs\\a.txt", "3 file(s)", "Solid: no", "Volumes: no"}) {
    EXPECT_NE(list.out.find(expected), std::string::npos) << expected << "\n" << list.out;
  }
  const std::vector<std::string> file = ListedFields(list.out, "docs\\sub\\c.txt");
  // Must stop the test on failure, since the iterator arithmetic below needs all eight fields.
  ASSERT_EQ(file.size(), 8u) << list.out;
  // Skips date, time and attributes in front and the name at the end, leaving size, packed size,
  // ratio and method. "charlie" has 7 bytes and is stored, hence 7, 7, 100% and m0.
  EXPECT_EQ(std::vector<std::string>(file.begin() + 3, file.end() - 1),
            (std::vector<std::string>{"7", "7", "100%", "m0"}));
  // A folder's line has four fields, with no date or time, and its name ends in a backslash.
  EXPECT_EQ(ListedFields(list.out, "docs\\sub\\"), (std::vector<std::string>{"D....", "0", "0", "docs\\sub\\"}));
}

TEST_F(RoundTripTest, VolumesAndSolidArchivesExtractLikeOneFile) {
  // With -m0 the data keeps its size: 70000 bytes at 20 * 1024 = 20480 per volume fill three
  // volumes and part of a fourth.
  const struct {
    std::vector<std::string> switches;
    std::size_t volumes;  // files of the set
    const char* solid;
  } cases[] = {
      {{"-v20k", "-m0"}, 4, "Solid: no"},
      {{"-v20k", "-s", "-m0"}, 4, "Solid: yes"},
      {{"-s", "-m0"}, 1, "Solid: yes"},
  };
  for (const auto& c : cases) {
    std::string trace;
    for (const std::string& s : c.switches) trace += s + " ";
    SCOPED_TRACE(trace);
    // Volumes left by the case before would be counted too; the last case expects a single file.
    fs::remove_all(Path("set"));
    fs::create_directories(Path("set"));
    std::vector<std::string> arguments = {"a", "set/arc.lbx", "src"};
    arguments.insert(arguments.end(), c.switches.begin(), c.switches.end());
    const ToolRun add = Run(arguments);
    ASSERT_EQ(add.exitCode, 0) << add.err;
    std::size_t files = 0;
    for (const auto& entry : fs::directory_iterator(Path("set"))) {
      if (c.volumes > 1) {
        EXPECT_LE(fs::file_size(entry.path()), 20u * 1024) << entry.path();
      }
      ++files;
    }
    EXPECT_EQ(files, c.volumes);
    if (c.volumes > 1) {
      EXPECT_TRUE(fs::exists(Path("set/arc.003")));
    }

    const ToolRun list = Run({"l", "set/arc.lbx"});
    EXPECT_NE(list.out.find(c.solid), std::string::npos) << list.out;
    EXPECT_NE(list.out.find(c.volumes > 1 ? "Volumes: yes" : "Volumes: no"), std::string::npos) << list.out;
    // The split file is listed once, with all its packed bytes.
    const std::vector<std::string> split = ListedFields(list.out, "src\\bin.dat");
    ASSERT_EQ(split.size(), 8u) << list.out;
    EXPECT_EQ(split[3], "70000");
    // Counting only the part in one volume would give at most 20480.
    EXPECT_EQ(split[4], "70000");

    EXPECT_EQ(Run({"t", "set/arc.lbx"}).exitCode, 0);
    // Leftover files would hide a missing entry, and x would ask about replacing them with no
    // answer in its input.
    fs::remove_all(Path("out"));
    const ToolRun extract = Run({"x", "set/arc.lbx", "-oout"});
    ASSERT_EQ(extract.exitCode, 0) << extract.err;
    EXPECT_EQ(Tree(Path("out")), Stored());
  }
}

TEST_F(RoundTripTest, CommentsFromTextFilesAreListed) {
  // The listing shows each comment as UTF-8 without the byte order mark. The UTF-16 case passes
  // its length, 2 + 4 * 2 = 10 bytes, because the literal holds zero bytes and would otherwise end
  // after the "n".
  const struct {
    std::string file;
    const char* shown;
  } cases[] = {
      {"Release 1.0\nfor testing\n", "Comment:\nRelease 1.0\nfor testing\n"},
      {"\xEF\xBB\xBF" "caf\xC3\xA9", "Comment:\ncaf\xC3\xA9\n"},                    // UTF-8 with its mark
      {std::string("\xFF\xFE" "n\0o\0t\0e\0", 10), "Comment:\nnote\n"},          // UTF-16LE
  };
  for (const auto& c : cases) {
    WriteText(Path("comment.txt"), c.file);
    // The archive of the previous case is still there, hence -y. The file name follows -c as a
    // separate argument here and is attached to it in the last command.
    ASSERT_EQ(Run({"a", "-y", "-c", "comment.txt", "arc.lbx", "src/readme.txt"}).exitCode, 0);
    const ToolRun list = Run({"l", "arc.lbx"});
    ASSERT_EQ(list.exitCode, 0) << list.err;
    EXPECT_NE(list.out.find(c.shown), std::string::npos) << list.out;
  }
  // A comment of 8180 characters has to be refused with an error that mentions it, not cut short.
  WriteText(Path("long.txt"), std::string(8180, 'x'));
  const ToolRun tooLong = Run({"a", "-y", "-clong.txt", "arc.lbx", "src/readme.txt"});
  EXPECT_EQ(tooLong.exitCode, 7);
  EXPECT_NE(tooLong.err.find("comment"), std::string::npos) << tooLong.err;
}

// The archive grows inside the folder being packed, and with -v30k its further volumes may land
// there too.
TEST_F(RoundTripTest, TheArchiveIsNotStoredInsideItself) {
  const ToolRun add = Run({"a", "src/self.lbx", "src", "-v30k"});
  ASSERT_EQ(add.exitCode, 0) << add.err;
  const ToolRun list = Run({"l", "src/self.lbx"});
  ASSERT_EQ(list.exitCode, 0) << list.err;
  EXPECT_NE(list.out.find("src\\readme.txt"), std::string::npos) << list.out;
  // The search text stops at the dot so that it matches a volume with any extension.
  EXPECT_EQ(list.out.find("src\\self."), std::string::npos) << list.out;
}

}  // namespace
}  // namespace lbx::test
