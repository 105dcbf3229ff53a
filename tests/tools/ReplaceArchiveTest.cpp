// lbx a -y and lbx sfx -y write the new archive under temporary names and put
// it in the place of the old one only when it is complete: a run that fails
// on the way leaves the old archive as it was, and no temporary file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ToolRunner.h"

namespace lbx::test {
namespace {

constexpr const char* kOldArchive = "the old archive";

class ReplaceArchiveTest : public ToolTest {
 protected:
  void SetUp() override {
    ToolTest::SetUp();
    std::string noise;
    for (std::uint32_t i = 0, x = 1; i < 20000; ++i) noise += static_cast<char>((x = x * 1103515245u + 12345u) >> 24);
    WriteText(Path("src/noise.bin"), noise);
    WriteText(Path("src/b.txt"), "bee");
  }

  // Files below the scratch folder that still carry a temporary name.
  std::vector<std::string> Leftovers() const {
    std::vector<std::string> found;
    for (const auto& [name, contents] : Tree(root_)) {
      if (name.find(".~lbx") != std::string::npos) found.push_back(name);
    }
    return found;
  }
};

TEST_F(ReplaceArchiveTest, AFailedRunLeavesTheOldArchiveAsItWas) {
  // A stub that holds what looks like an archive of its own: lbx sfx writes
  // the package, finds that the stub would read the wrong archive, and drops it.
  ASSERT_EQ(Run({"a", "-m0", "tiny.lbx", "src/b.txt"}).exitCode, 0);
  WriteText(Path("fake-stub"), std::string(4096, '\0') + ReadText(Path("tiny.lbx")).substr(0, 25));
  const struct {
    const char* what;
    std::string archive;
    std::vector<std::string> command;
  } cases[] = {
      // The third volume of "set.002" would have the archive's own name.
      {"volume name", "set.002", {"a", "-y", "-m0", "-v8k", "set.002", "src"}},
      {"stub", "package", {"sfx", "package", "src", "--stub", "fake-stub", "-y"}},
#ifndef _WIN32
      // A source whose reading fails after the first file has been written.
      {"unreadable", "arc.lbx", {"a", "-y", "-m0", "arc.lbx", "src/noise.bin", "/proc/self/mem"}},
#endif
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WriteText(Path(c.archive), kOldArchive);
    const ToolRun run = Run(c.command);
    EXPECT_NE(run.exitCode, 0);
    EXPECT_NE(run.exitCode, 7) << run.err;  // it failed while writing, not on the command line
    EXPECT_TRUE(ReadText(Path(c.archive)) == kOldArchive) << run.err;
    EXPECT_EQ(Leftovers(), std::vector<std::string>{});
  }
  EXPECT_FALSE(fs::exists(Path("set.001")));
}

TEST_F(ReplaceArchiveTest, ACompleteRunReplacesEveryVolume) {
  for (const char* name : {"set.lbx", "set.001", "set.002"}) WriteText(Path(name), kOldArchive);
  const ToolRun run = Run({"a", "-y", "-m0", "-v8k", "set.lbx", "src"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(Leftovers(), std::vector<std::string>{});
  for (const char* name : {"set.lbx", "set.001", "set.002"}) EXPECT_NE(ReadText(Path(name)), kOldArchive) << name;
  const ToolRun extracted = Run({"x", "set.lbx", "-oout"});
  EXPECT_EQ(extracted.exitCode, 0) << extracted.err;
  EXPECT_EQ(Tree(Path("out/src")), Tree(Path("src")));
}

}  // namespace
}  // namespace lbx::test
