// lbx a with the LZ methods: -m1 to -m4 at several levels, solid, across
// volumes, encrypted and with a chosen dictionary, each extracted again; files
// that do not shrink are stored outside solid archives.
#include <gtest/gtest.h>

#include "MethodTest.h"

namespace lbx::test {
namespace {

const char* const kWords[] = {"packed ", "entries ", "keep ", "their ", "window ", "across ", "a ", "run\n"};

class LzMethodTest : public MethodTest {
 protected:
  void SetUp() override {
    ToolTest::SetUp();
    WriteSources(kWords, 200000, 150000, 5000);
  }
};

TEST_F(LzMethodTest, EachMethodAndLevelComesBack) {
  const struct {
    const char* method;
    const char* level;
  } cases[] = {{"-m1", "-mx1"}, {"-m2", "-mx3"}, {"-m3", "-mx5"}, {"-m4", "-mx9"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.method);
    ExpectRoundTrip({c.method, c.level});
    const std::vector<std::string> prose = ListedFields(listing_, "src\\prose.txt");
    ASSERT_EQ(prose.size(), 8u) << listing_;
    EXPECT_LT(std::stoull(prose[4]), 200000u / 4);
    EXPECT_EQ(prose[6].substr(0, 2), std::string(c.method).substr(1));
    // Outside a solid run every file gets the dictionary of the largest one,
    // no larger than it, so that the extractor keeps one window for all.
    EXPECT_NE(prose[6].find(":256K"), std::string::npos) << prose[6];
    EXPECT_NE(ListedFields(listing_, "src\\short.txt")[6].find(":256K"), std::string::npos) << listing_;
    // Noise does not shrink: it is stored.
    EXPECT_EQ(ListedFields(listing_, "src\\noise.bin")[6].substr(0, 2), "m0") << listing_;
  }
}

TEST_F(LzMethodTest, SolidVolumesEncryptionAndDictionary) {
  ExpectRoundTrip({"-m3", "-s"});
  // In a solid run the longer prose, packed after the shorter one that begins
  // like it, leans on it.
  EXPECT_LT(std::stoull(ListedFields(listing_, "src\\prose.txt")[4]) * 2,
            std::stoull(ListedFields(listing_, "src\\again\\prose.txt")[4]))
      << listing_;
  ExpectRoundTrip({"-m2", "-s", "-v20k"});
  ExpectRoundTrip({"-m4", "-mx7", "-psecret"}, "-psecret");
  ExpectRoundTrip({"-m1", "-md32k", "-s"});
  EXPECT_NE(ListedFields(listing_, "src\\prose.txt")[6].find("32K"), std::string::npos) << listing_;
}

TEST_F(LzMethodTest, DictionariesTheFormatCannotNameAreRefused) {
  for (const char* size : {"-md3m", "-md16k", "-md2g", "-mdx"}) {
    const ToolRun run = Run({"a", "arc.lbx", "src", "-m3", size});
    EXPECT_EQ(run.exitCode, 7) << size;
    EXPECT_NE(run.err.find("dictionary size"), std::string::npos) << run.err;
    EXPECT_FALSE(fs::exists(Path("arc.lbx")));
  }
}

}  // namespace
}  // namespace lbx::test
