// lbx a -m6: PPM at several levels, solid (one model across the files),
// across volumes and encrypted, each tested and extracted again; files that do
// not shrink are stored outside solid archives.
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
  static const char* const kWords[] = {"models ", "contexts ", "escape ", "their ", "symbols ", "across ", "a ", "run\n"};
  std::string text;
  while (text.size() < size) {
    seed = seed * 1103515245u + 12345u;
    text += kWords[(seed >> 16) % 8];
  }
  return text;
}

class PpmMethodTest : public ToolTest {
 protected:
  void SetUp() override {
    ToolTest::SetUp();
    WriteText(Path("src/prose.txt"), Prose(400000, 3));
    WriteText(Path("src/again/prose.txt"), Prose(100000, 3));
    WriteText(Path("src/noise.bin"), Noise(30000, 5));
    WriteText(Path("src/tiny.txt"), "x");
    WriteText(Path("src/empty.txt"), "");
    source_ = Tree(Path("src"));
  }

  // Packs with the switches, then tests, lists and extracts the archive.
  void ExpectRoundTrip(const std::vector<std::string>& switches, const std::string& extra = {}) {
    std::vector<std::string> add = {"a", "arc.lbx", "src", "-y", "-m6"};
    add.insert(add.end(), switches.begin(), switches.end());
    const ToolRun packed = Run(add);
    ASSERT_EQ(packed.exitCode, 0) << packed.err;
    std::vector<std::string> test = {"t", "arc.lbx"};
    std::vector<std::string> extract = {"x", "arc.lbx", "-oout", "-y"};
    std::vector<std::string> list = {"l", "arc.lbx"};
    if (!extra.empty()) {
      test.push_back(extra);
      extract.push_back(extra);
      list.push_back(extra);
    }
    const ToolRun tested = Run(test);
    EXPECT_EQ(tested.exitCode, 0) << tested.out << tested.err;
    fs::remove_all(Path("out"));
    ASSERT_EQ(Run(extract).exitCode, 0);
    EXPECT_EQ(Tree(Path("out/src")), source_);
    listing_ = Run(list).out;
  }

  std::uint64_t PackedSize(const std::string& name) { return std::stoull(ListedFields(listing_, name)[4]); }

  std::map<std::string, std::string> source_;
  std::string listing_;
};

TEST_F(PpmMethodTest, EachLevelComesBack) {
  for (const char* level : {"-mx1", "-mx5", "-mx9"}) {
    SCOPED_TRACE(level);
    ExpectRoundTrip({level});
    const std::vector<std::string> prose = ListedFields(listing_, "src\\prose.txt");
    ASSERT_EQ(prose.size(), 8u) << listing_;
    EXPECT_LT(std::stoull(prose[4]), 400000u / 4);
    EXPECT_EQ(prose[6], "m6") << "PPM has no window to list";
    EXPECT_EQ(ListedFields(listing_, "src\\noise.bin")[6].substr(0, 2), "m0") << listing_;
  }
}

TEST_F(PpmMethodTest, SolidVolumesAndEncryption) {
  ExpectRoundTrip({"-s"});
  // The second prose, packed with the model the first one left, costs less
  // than on its own.
  const std::uint64_t continued = PackedSize("src\\prose.txt");
  ExpectRoundTrip({});
  EXPECT_LT(continued, PackedSize("src\\prose.txt")) << listing_;
  ExpectRoundTrip({"-s", "-v20k", "-mx3"});
  ExpectRoundTrip({"-mx7", "-psecret"}, "-psecret");
  ExpectRoundTrip({"-s", "-psecret", "-mhe"}, "-psecret");
}

}  // namespace
}  // namespace lbx::test
