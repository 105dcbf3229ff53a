// lbx a -m5 and lbx sfx -m5: PCM WAV files packed with the audio method at
// several levels, tested, listed and extracted byte for byte; a file that is
// not such a WAV is refused by name.
#include <gtest/gtest.h>

#include "ToolRunner.h"
#include "tests/packer/WavFiles.h"

namespace lbx::test {
namespace {

std::string AsText(const std::vector<std::uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

class AudioMethodTest : public ToolTest {
 protected:
  void SetUp() override {
    ToolTest::SetUp();
    WriteText(Path("src/stereo.wav"), AsText(MakeWav({2, 16}, MakeSamples(Signal::Tones, 20000, 2, 16, 1))));
    WriteText(Path("src/mono8.wav"), AsText(MakeWav({1, 8}, MakeSamples(Signal::Tones, 9000, 1, 8, 2))));
    WriteText(Path("src/sub/odd.wav"),
              AsText(MakeWav({1, 16, false, {}, Chunk("LIST", std::vector<std::uint8_t>(9, 'x'))},
                             MakeSamples(Signal::Steps, 5001, 1, 16, 3))));
    WriteText(Path("src/empty.wav"), AsText(MakeWav({2, 16}, {})));
    source_ = Tree(Path("src"));
  }

  std::map<std::string, std::string> source_;
};

TEST_F(AudioMethodTest, EachLevelComesBack) {
  for (const char* level : {"-mx1", "-mx5", "-mx7"}) {
    SCOPED_TRACE(level);
    const ToolRun packed = Run({"a", "arc.lbx", "src", "-y", "-m5", level});
    ASSERT_EQ(packed.exitCode, 0) << packed.err;
    const ToolRun tested = Run({"t", "arc.lbx"});
    EXPECT_EQ(tested.exitCode, 0) << tested.out << tested.err;
    fs::remove_all(Path("out"));
    ASSERT_EQ(Run({"x", "arc.lbx", "-oout", "-y"}).exitCode, 0);
    EXPECT_EQ(Tree(Path("out/src")), source_);
    const std::string listing = Run({"l", "arc.lbx"}).out;
    const std::vector<std::string> stereo = ListedFields(listing, "src\\stereo.wav");
    ASSERT_EQ(stereo.size(), 8u) << listing;
    EXPECT_EQ(stereo[6], "m5");
    EXPECT_LT(std::stoull(stereo[4]), source_["stereo.wav"].size() / 2);
  }
}

TEST_F(AudioMethodTest, AFileThatIsNoWavIsRefusedByName) {
  WriteText(Path("src/readme.txt"), "not a sound\n");
  const ToolRun packed = Run({"a", "arc.lbx", "src", "-m5"});
  EXPECT_EQ(packed.exitCode, 7);
  EXPECT_NE(packed.err.find("readme.txt is not a RIFF/WAVE file"), std::string::npos) << packed.err;
  EXPECT_NE(packed.err.find("method 5 packs PCM WAV files"), std::string::npos) << packed.err;
  EXPECT_FALSE(fs::exists(Path("arc.lbx")));
}

TEST_F(AudioMethodTest, PackagesTakeMethodFive) {
  // Any file serves as the stub here: only the archive behind it is read.
  WriteText(Path("stub.bin"), std::string(3000, '\0'));
  const ToolRun made = Run({"sfx", "pkg.exe", "src", "--stub", "stub.bin", "-m5"});
  ASSERT_EQ(made.exitCode, 0) << made.err;
  EXPECT_EQ(Run({"t", "pkg.exe"}).exitCode, 0);
  ASSERT_EQ(Run({"x", "pkg.exe", "-oout"}).exitCode, 0);
  EXPECT_EQ(Tree(Path("out/src")), source_);
}

}  // namespace
}  // namespace lbx::test
