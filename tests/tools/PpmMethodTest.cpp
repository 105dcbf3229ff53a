// lbx a -m6: PPM at several levels, solid (one model across the files),
// across volumes and encrypted, each tested and extracted again; files that do
// not shrink are stored outside solid archives.
#include <gtest/gtest.h>

#include "MethodTest.h"

namespace lbx::test {
namespace {

const char* const kWords[] = {"models ", "contexts ", "escape ", "their ", "symbols ", "across ", "a ", "run\n"};

class PpmMethodTest : public MethodTest {
 protected:
  void SetUp() override {
    ToolTest::SetUp();
    WriteSources(kWords, 400000, 100000);
    methodSwitches_ = {"-m6"};
  }

  std::uint64_t PackedSize(const std::string& name) { return std::stoull(ListedFields(listing_, name)[4]); }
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
