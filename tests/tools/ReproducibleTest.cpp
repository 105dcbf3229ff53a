// Reproducible packages: with SOURCE_DATE_EPOCH set, one tree packed on two
// machines at two times (other access times, other write times after the
// epoch, another order on the command line, another time zone) gives the same
// bytes, signature included.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "packer/ReproducibleSources.h"
#include "startup/FileHelpers.h"
#include "tests/tools/ToolRunner.h"

namespace lbx::test {
namespace {

constexpr std::uint64_t kEpoch = 1700000000;  // 2023-11-14 22:13:20 UTC
constexpr const char* kEpochText = "1700000000";
constexpr std::uint64_t kBeforeEpoch = 1600000000;  // 2020-09-13 12:26:40 UTC

void SetVariable(const char* name, const char* value) {
#ifdef _WIN32
  _putenv_s(name, value == nullptr ? "" : value);
#else
  if (value == nullptr) {
    unsetenv(name);
  } else {
    setenv(name, value, 1);
  }
#endif
}

// Sets a file's last-access and last-write times (seconds since 1970, UTC).
void SetTimes(const fs::path& path, std::uint64_t access, std::uint64_t write) {
  const FileHandle file = FileOpen(path.string().c_str(), "v");
  ASSERT_NE(file, kInvalidFileHandle) << path;
  const FileTime accessTime = EpochFileTime(access);
  const FileTime writeTime = EpochFileTime(write);
  EXPECT_EQ(FileSetTimes(file, nullptr, &accessTime, &writeTime), 0u);
  FileClose(file);
}

class ReproducibleTest : public ToolTest {
 protected:
  void SetUp() override {
    ToolTest::SetUp();
    WriteText(Path("stub"), std::string(4096, '\0'));  // a stand-in: only the bytes matter here
    if (!std::string(LBX_TEST_ROOT_KEY).empty()) {
      signer_ = Native(LBX_TEST_SIGNING_DIR "/signer-a.pem");
      const ToolRun certified =
          Run({"certify", "--root", Native(LBX_TEST_ROOT_KEY), "--key", signer_, "--name", "Repro", "repro.cert"});
      ASSERT_EQ(certified.exitCode, 0) << certified.err;
    }
  }
  void TearDown() override {
    SetVariable("SOURCE_DATE_EPOCH", nullptr);
    ToolTest::TearDown();
  }

  static std::string Native(std::string path) {
#ifdef _WIN32
    path = "Z:" + path;
    for (char& c : path) c = c == '/' ? '\\' : c;
#endif
    return path;
  }

  // The same tree on "another machine": its own folder, its own times. The
  // old file was last written before the epoch, on both machines alike.
  void MakeTree(const std::string& machine, std::uint64_t accessed, std::uint64_t written) {
    const fs::path src = Path(machine) / "src";
    WriteText(src / "zeta.txt", "last by name\n");
    WriteText(src / "a.txt", std::string(5000, 'a'));
    WriteText(src / "docs" / "b.txt", "bee\n");
    WriteText(src / "docs" / "sub" / "c.txt", "sea\n");
    WriteText(src / "old.txt", "written long ago\n");
    for (const char* name : {"zeta.txt", "a.txt", "docs/b.txt", "docs/sub/c.txt"}) {
      SetTimes(src / name, accessed, written);
    }
    SetTimes(src / "old.txt", accessed, kBeforeEpoch);
  }

  // lbx sfx in the machine's folder with the names in the given order.
  std::string Pack(const std::string& machine, const std::vector<std::string>& names) {
    std::vector<std::string> arguments = {"sfx", "-y", "package.exe"};
    arguments.insert(arguments.end(), names.begin(), names.end());
    for (const char* option : {"--stub", "../stub", "-m3", "-s"}) arguments.push_back(option);
    if (!signer_.empty()) {
      for (const std::string& option : {std::string("--sign"), signer_, std::string("--certificate"),
                                        Path("repro.cert").string()}) {
        arguments.push_back(option);
      }
    }
    const ToolRun made = Run(arguments, {}, Path(machine));
    EXPECT_EQ(made.exitCode, 0) << made.err;
    return ReadText(Path(machine) / "package.exe");
  }

  std::string signer_;
};

TEST_F(ReproducibleTest, OneTreePackedTwiceGivesTheSameBytes) {
  MakeTree("one", kEpoch + 1000, kEpoch + 5000);
  MakeTree("two", kEpoch + 777777, kEpoch + 99999);
  const std::vector<std::string> order = {"src/zeta.txt", "src/docs", "src/a.txt", "src/old.txt"};
  const std::vector<std::string> otherOrder = {"src/old.txt", "src/a.txt", "src/docs", "src/zeta.txt"};

  // Without the epoch the times of the files tell the two apart.
  EXPECT_NE(Pack("one", order), Pack("two", order));

  SetVariable("SOURCE_DATE_EPOCH", kEpochText);
#ifndef _WIN32
  SetVariable("TZ", "UTC");
#endif
  const std::string first = Pack("one", order);
  // Another start time (the signing time has a resolution of two seconds)
  // and, natively, another time zone.
  std::this_thread::sleep_for(std::chrono::milliseconds(2100));
#ifndef _WIN32
  SetVariable("TZ", "XYZ+7");
#endif
  const std::string second = Pack("two", otherOrder);
#ifndef _WIN32
  SetVariable("TZ", "LBX-3");
#endif
  ASSERT_FALSE(first.empty());
  EXPECT_TRUE(first == second) << "the two packages differ";

  // What the package holds: sorted names (a solid package puts its folders
  // first), write times clamped to the epoch (as UTC), the old file's own time.
  const ToolRun list = Run({"l", "package.exe"}, {}, Path("one"));
  ASSERT_EQ(list.exitCode, 0) << list.err;
  const std::vector<std::string> names = {"docs\\", "docs\\sub\\", "a.txt", "docs\\b.txt", "docs\\sub\\c.txt",
                                          "old.txt", "zeta.txt"};
  std::size_t at = 0;
  for (const std::string& name : names) {
    const std::size_t found = list.out.find(" " + name + "\n", at);
    ASSERT_NE(found, std::string::npos) << name << " out of order:\n" << list.out;
    at = found;
  }
  EXPECT_EQ(ListedFields(list.out, "a.txt")[0] + " " + ListedFields(list.out, "a.txt")[1], "2023-11-14 22:13:20");
  EXPECT_EQ(ListedFields(list.out, "old.txt")[0] + " " + ListedFields(list.out, "old.txt")[1], "2020-09-13 12:26:40");
  if (!signer_.empty()) {
    EXPECT_NE(list.out.find("Signature: valid, signed by Repro"), std::string::npos) << list.out;
  }

  // The exact write time comes back on extraction.
  const ToolRun extracted = Run({"x", "package.exe", "-oout"}, {}, Path("one"));
  ASSERT_EQ(extracted.exitCode, 0) << extracted.err;
  EXPECT_EQ(ReadText(Path("one/out/docs/sub/c.txt")), "sea\n");
  platform::FindData found;
  ASSERT_EQ(FileFindFirst(Path("one/out/a.txt").string().c_str(), &found), 1);
  EXPECT_EQ(found.lastWriteTime.highDateTime, EpochFileTime(kEpoch).highDateTime);
  EXPECT_EQ(found.lastWriteTime.lowDateTime, EpochFileTime(kEpoch).lowDateTime);
}

TEST_F(ReproducibleTest, AMalformedEpochIsRefused) {
  MakeTree("one", kEpoch, kEpoch);
  for (const char* text : {"soon", "-5", "1e9", "99999999999999999999"}) {
    SetVariable("SOURCE_DATE_EPOCH", text);
    const ToolRun made = Run({"a", "-y", "x.lbx", "src"}, {}, Path("one"));
    EXPECT_EQ(made.exitCode, 7) << text;
    EXPECT_NE(made.err.find("SOURCE_DATE_EPOCH"), std::string::npos) << made.err;
  }
}

}  // namespace
}  // namespace lbx::test
