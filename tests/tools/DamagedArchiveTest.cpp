// Archives that were cut off or altered on the way: what lbx reports (damaged
// data, exit code 4) and which files it leaves behind.
#include <gtest/gtest.h>

#include "ToolRunner.h"
#include "crypto/Crc32.h"

namespace lbx::test {
namespace {

class DamagedArchiveTest : public ToolTest {
 protected:
  void SetUp() override {
    ToolTest::SetUp();
    WriteText(Path("src/a.txt"), std::string(3000, 'a'));
    WriteText(Path("src/b.txt"), "bee");
    ASSERT_EQ(Run({"a", "arc.lbx", "src", "-m0"}).exitCode, 0);
    good = ReadText(Path("arc.lbx"));
  }

  // The position of the file header whose stored name is name (without the
  // 64-bit size fields, the name begins 35 bytes into the header).
  std::size_t HeaderOf(const std::string& name) const {
    const std::size_t at = good.find(name);
    EXPECT_NE(at, std::string::npos) << name;
    EXPECT_EQ(good[at - 35 + 2], 'D') << name;
    return at - 35;
  }

  void ExpectDamage(const std::string& bytes, const char* label) {
    SCOPED_TRACE(label);
    WriteText(Path("arc.lbx"), bytes);
    fs::remove_all(Path("out"));
    const ToolRun run = Run({"x", "arc.lbx", "-oout"});
    EXPECT_EQ(run.exitCode, 4) << run.err;
    EXPECT_NE(run.err.find("This archive contains invalid data."), std::string::npos) << run.err;
    EXPECT_FALSE(fs::exists(Path("out/src/b.txt")));
  }

  std::string good;
};

TEST_F(DamagedArchiveTest, ACutOffArchiveIsDamagedDataAndKeepsTheFilesBeforeTheCut) {
  const std::size_t b = HeaderOf("src\\b.txt");
  for (std::size_t keep : {b + 3, b + 20}) {
    ExpectDamage(good.substr(0, keep), keep == b + 3 ? "cut in a block head" : "cut in a block body");
    EXPECT_EQ(ReadText(Path("out/src/a.txt")), std::string(3000, 'a'));
  }
  // A byte inserted in front of a header moves it off its place.
  ExpectDamage(good.substr(0, b) + "?" + good.substr(b), "inserted byte");
  // A whole archive, with or without the end block, is complete.
  for (const std::string& whole : {good, good.substr(0, good.size() - 7)}) {
    WriteText(Path("arc.lbx"), whole);
    fs::remove_all(Path("out"));
    EXPECT_EQ(Run({"x", "arc.lbx", "-oout"}).exitCode, 0);
    EXPECT_EQ(ReadText(Path("out/src/b.txt")), "bee");
  }
}

TEST_F(DamagedArchiveTest, AContinuationFlagWithoutANextVolumeIsDamagedData) {
  // "Continues in the next volume" on the first file of a single archive,
  // with the header's check recomputed.
  std::string bytes = good;
  const std::size_t a = HeaderOf("src\\a.txt");
  bytes[a + 3] = static_cast<char>(bytes[a + 3] | 0x10);
  const std::uint32_t size = static_cast<std::uint8_t>(bytes[a + 5]) | (static_cast<std::uint8_t>(bytes[a + 6]) << 8);
  const std::uint32_t check =
      Crc32Update(0xFFFFFFFFu, reinterpret_cast<const std::uint8_t*>(bytes.data()) + a + 2, size - 2);
  bytes[a] = static_cast<char>(check & 0xFF);
  bytes[a + 1] = static_cast<char>((check >> 8) & 0xFF);
  ExpectDamage(bytes, "continuation flag");
  EXPECT_FALSE(fs::exists(Path("out/src/a.txt")));
}

}  // namespace
}  // namespace lbx::test
