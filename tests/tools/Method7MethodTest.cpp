// lbx a -m7 and lbx sfx ... -m7: range-coded LZ at several levels and windows,
// solid (one window and one set of models across the files), tested, listed
// with its window and extracted again; files that do not shrink are stored
// outside solid archives.
#include <gtest/gtest.h>

#include "MethodTest.h"

namespace lbx::test {
namespace {

const char* const kWords[] = {"window ", "models ", "repeat ", "their ", "literal ", "across ", "a ", "run\n"};

class Method7MethodTest : public MethodTest {
 protected:
  void SetUp() override {
    ToolTest::SetUp();
    WriteSources(kWords, 300000, 100000);
    methodSwitches_ = {"-m7"};
  }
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
    ExpectRoundTrip(c.switches);
    const std::vector<std::string> prose = ListedFields(listing_, "src\\prose.txt");
    ASSERT_EQ(prose.size(), 8u) << listing_;
    EXPECT_LT(std::stoull(prose[4]), 300000u / 4);
    EXPECT_EQ(prose[6], c.method) << listing_;
  }
  // Solid: the noise stays in the run.
  EXPECT_EQ(ListedFields(listing_, "src\\noise.bin")[6].substr(0, 2), "m7") << listing_;
  ExpectRoundTrip({});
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
