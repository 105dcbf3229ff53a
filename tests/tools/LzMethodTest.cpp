// lbx a with the LZ methods: -m1 to -m4 at several levels, solid, across
// volumes, encrypted and with a chosen dictionary, each extracted again; files
// that do not shrink are stored outside solid archives.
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

std::string Prose(std::size_t size) {
  static const char* const kWords[] = {"packed ", "entries ", "keep ", "their ", "window ", "across ", "a ", "run\n"};
  std::string text;
  std::uint32_t seed = 3;
  while (text.size() < size) {
    seed = seed * 1103515245u + 12345u;
    text += kWords[(seed >> 16) % 8];
  }
  return text;
}

class LzMethodTest : public ToolTest {
 protected:
  void SetUp() override {
    ToolTest::SetUp();
    WriteText(Path("src/prose.txt"), Prose(200000));
    WriteText(Path("src/again/prose.txt"), Prose(150000));
    WriteText(Path("src/short.txt"), Prose(5000));
    WriteText(Path("src/noise.bin"), Noise(30000, 5));
    WriteText(Path("src/tiny.txt"), "x");
    WriteText(Path("src/empty.txt"), "");
    source_ = Tree(Path("src"));
  }

  // Packs with the switches, then tests, lists and extracts the archive.
  void ExpectRoundTrip(const std::vector<std::string>& switches, const std::string& extra = {}) {
    std::vector<std::string> add = {"a", "arc.lbx", "src", "-y"};
    add.insert(add.end(), switches.begin(), switches.end());
    const ToolRun packed = Run(add);
    ASSERT_EQ(packed.exitCode, 0) << packed.err;
    std::vector<std::string> test = {"t", "arc.lbx"};
    std::vector<std::string> extract = {"x", "arc.lbx", "-oout", "-y"};
    if (!extra.empty()) {
      test.push_back(extra);
      extract.push_back(extra);
    }
    const ToolRun tested = Run(test);
    EXPECT_EQ(tested.exitCode, 0) << tested.out << tested.err;
    fs::remove_all(Path("out"));
    ASSERT_EQ(Run(extract).exitCode, 0);
    EXPECT_EQ(Tree(Path("out/src")), source_);
    std::vector<std::string> list = {"l", "arc.lbx"};
    if (!extra.empty()) list.push_back(extra);
    listing_ = Run(list).out;
  }

  std::map<std::string, std::string> source_;
  std::string listing_;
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
