#include "startup/TempName.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/FileSystem.h"
#include "tests/startup/SettingsTestSupport.h"

namespace lbx {
namespace {

// The classic generator: seed 1 gives 41 first; the multiplication wraps at 32 bits.
TEST(TempNameTest, NumbersFollowTheClassicGenerator) {
  struct Case {
    std::uint32_t seed;
    std::uint32_t number;
  };
  for (const Case c : {Case{1, 41}, Case{0, 38}, Case{0xFFFFFFFFu, 35}, Case{1700000000u, 28462}}) {
    EXPECT_EQ(TempNameNumber(c.seed), c.number) << c.seed;
  }
}

std::string NameFor(const std::string& folder, std::uint32_t seed) {
  return folder + std::to_string(TempNameNumber(seed)) + ".~cx";
}

class TempNameFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(scratch_.Ok());
    folder_ = scratch_.Root();
  }
  test::ScratchTemp scratch_;
  std::string folder_;
};

// The name is the directory part of the path, the number drawn this second and
// the extension.
TEST_F(TempNameFileTest, NameIsDirectoryNumberAndExtension) {
  char out[272];
  const std::uint32_t before = TempNameSeed();
  MakeTempName((folder_ + "setup.exe").c_str(), ".~cx", out, sizeof(out));
  const std::uint32_t after = TempNameSeed();
  const std::string name = out;
  EXPECT_TRUE(name == NameFor(folder_, before) || name == NameFor(folder_, after)) << name;
}

// An existing file of the drawn name sends the draw on to the next second; a
// folder of that name does not count as taken.
TEST_F(TempNameFileTest, ExistingFileIsPassedOverButAFolderIsNot) {
  const std::uint32_t now = TempNameSeed();
  ASSERT_TRUE(test::WriteWholeFile(NameFor(folder_, now), test::Bytes{1}));
  char out[272];
  MakeTempName(folder_.c_str(), ".~cx", out, sizeof(out));
  EXPECT_NE(std::string(out), NameFor(folder_, now));
  EXPECT_FALSE(test::NameExists(out));

  const std::string sub = folder_ + "sub\\";
  ASSERT_TRUE(platform::CreateDirectory((folder_ + "sub").c_str()));
  const std::uint32_t later = TempNameSeed();
  for (std::uint32_t seed = later; seed <= later + 1; ++seed) {
    ASSERT_TRUE(platform::CreateDirectory(NameFor(sub, seed).c_str()));
  }
  MakeTempName(sub.c_str(), ".~cx", out, sizeof(out));
  EXPECT_TRUE(test::IsFolder(out)) << out;
}

// The result is bounded by the output's size and always terminated.
TEST_F(TempNameFileTest, ResultIsBoundedByTheOutput) {
  char out[6];
  std::memset(out, 'x', sizeof(out));
  MakeTempName((folder_ + "setup.exe").c_str(), ".~cx", out, sizeof(out));
  EXPECT_EQ(std::strlen(out), 5u);
  EXPECT_EQ(std::string(out), folder_.substr(0, 5));
}

}  // namespace
}  // namespace lbx
