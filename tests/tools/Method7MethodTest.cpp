// lbx a -m7 and lbx sfx ... -m7: range-coded LZ at several levels and windows,
// solid (one window and one set of models across the files), tested, listed
// with its window and extracted again; files that do not shrink are stored
// outside solid archives.
#include <gtest/gtest.h>

#include "ToolRunner.h"

namespace lbx::test {
namespace {

std::string Noise(std::size_t size, std::uint32_t seed) {
  std::string bytes(size, '\0');
  for (char& c : bytes) {
    seed = seed * 1103515245u + 12345u;
    c = static_cast<char>(seed >> 16);
  }
  return bytes;
}

std::string Prose(std::size_t size, std::uint32_t seed) {
  static const char* const kWords[] = {"window ", "models ", "repeat ", "their ", "literal ", "across ", "a ", "run\n"};
  std::string text;
  while (text.size() < size) {
    seed = seed * 1103515245u + 12345u;
    text += kWords[(seed >> 16) % 8];
  }
  return text;
}

class Method7MethodTest : public ToolTest {
 protected:
  void SetUp() override {
    ToolTest::SetUp();
    WriteText(Path("src/prose.txt"), Prose(300000, 3));
    WriteText(Path("src/again/prose.txt"), Prose(100000, 3));
    WriteText(Path("src/noise.bin"), Noise(30000, 5));
    WriteText(Path("src/tiny.txt"), "x");
    WriteText(Path("src/empty.txt"), "");
    source_ = Tree(Path("src"));
  }

  void ExpectRoundTrip(const std::string& archive, const std::vector<std::string>& switches) {
    std::vector<std::string> add = {"a", archive, "src", "-y", "-m7"};
    add.insert(add.end(), switches.begin(), switches.end());
    const ToolRun packed = Run(add);
    ASSERT_EQ(packed.exitCode, 0) << packed.err;
    Check(archive);
  }
  void Check(const std::string& archive) {
    const ToolRun tested = Run({"t", archive});
    EXPECT_EQ(tested.exitCode, 0) << tested.out << tested.err;
    fs::remove_all(Path("out"));
    ASSERT_EQ(Run({"x", archive, "-oout", "-y"}).exitCode, 0);
    EXPECT_EQ(Tree(Path("out/src")), source_);
    listing_ = Run({"l", archive}).out;
  }

  std::map<std::string, std::string> source_;
  std::string listing_;
};

TEST_F(Method7MethodTest, LevelsAndWindowsComeBackListed) {
  const struct {
    std::vector<std::string> switches;
    const char* method;  // as listed for the prose
  } cases[] = {
      {{"-mx1"}, "m7:512K"},  // the smallest window that holds the largest file
      {{"-mx5"}, "m7:512K"},
      {{"-mx9", "-md64k"}, "m7:64K"},
      {{"-mx3", "-s", "-md1m"}, "m7:1024K"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.method);
    ExpectRoundTrip("arc.lbx", c.switches);
    const std::vector<std::string> prose = ListedFields(listing_, "src\\prose.txt");
    ASSERT_EQ(prose.size(), 8u) << listing_;
    EXPECT_LT(std::stoull(prose[4]), 300000u / 4);
    EXPECT_EQ(prose[6], c.method) << listing_;
  }
  // Solid: the noise stays in the run.
  EXPECT_EQ(ListedFields(listing_, "src\\noise.bin")[6].substr(0, 2), "m7") << listing_;
  ExpectRoundTrip("arc.lbx", {});
  EXPECT_EQ(ListedFields(listing_, "src\\noise.bin")[6].substr(0, 2), "m0") << listing_;
}

TEST_F(Method7MethodTest, PackagesTakeTheMethod) {
  // Any file serves as the stub here: only the archive behind it is read.
  WriteText(Path("stub.bin"), std::string(3000, '\0'));
  const ToolRun made = Run({"sfx", "pkg.exe", "src", "--stub", "stub.bin", "-m7", "-mx7", "-s"});
  ASSERT_EQ(made.exitCode, 0) << made.err;
  Check("pkg.exe");
  EXPECT_EQ(ListedFields(listing_, "src\\prose.txt")[6].substr(0, 3), "m7:") << listing_;
}

}  // namespace
}  // namespace lbx::test
