// Ctrl+C and SIGTERM while lbx x writes a file: the pass is cancelled, the
// file it was writing goes, and a file it was to replace stays as it was,
// even when the run is killed outright. The same signals stop lbx a without
// harm to the archive it was to replace.
#ifndef _WIN32

#include <signal.h>

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "ToolRunner.h"
#include "tests/ui/posix/TerminalSession.h"

namespace lbx::test {
namespace {

constexpr const char* kOldContents = "the old file";

// Text that the PPM method packs well and decodes at some tens of MB/s, so
// that its extraction is still running when the test sees the file appear.
std::string Words(std::size_t size) {
  std::mt19937 random(7);
  std::string text;
  while (text.size() < size) {
    const std::size_t length = 2 + random() % 8;
    for (std::size_t i = 0; i < length; ++i) text += static_cast<char>('a' + random() % 16);
    text += ' ';
  }
  return text;
}

class InterruptTest : public ToolTest {
 protected:
  // The name the file has while it is written: its own, or one beside the
  // old file it replaces.
  std::string Partial(const std::string& name, bool replacing) const {
    return Path("out/" + name + (replacing ? ".~lbx" : "")).string();
  }
  void PlaceOldFile(const std::string& name) const { WriteText(Path("out/" + name), kOldContents); }
  // Nothing but the old file, if there was one.
  void ExpectOutcome(const std::string& name, bool replacing) const {
    std::vector<std::string> names;
    for (const auto& [found, contents] : Tree(Path("out"))) {
      names.push_back(found);
      EXPECT_TRUE(found != name || contents == kOldContents) << found << " has other contents";
    }
    EXPECT_EQ(names, replacing ? std::vector<std::string>{name} : std::vector<std::string>{});
  }
};

TEST_F(InterruptTest, ASignalWhileAFileIsDecodedCancelsThePass) {
  WriteText(Path("text.txt"), Words(6 << 20));
  ASSERT_EQ(Run({"a", "-m6", "-mx1", "big.lbx", "text.txt"}).exitCode, 0);
  const struct {
    int signal;
    bool replacing;
  } cases[] = {{SIGINT, false}, {SIGTERM, false}, {SIGTERM, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(strsignal(c.signal)) + (c.replacing ? ", replacing" : ""));
    fs::remove_all(Path("out"));
    fs::create_directories(Path("out"));
    if (c.replacing) PlaceOldFile("text.txt");
    const uitest::PlainRun run = uitest::RunAndSignalWhenFileAppears(
        root_.string(), {ToolPath(), "x", "-y", "big.lbx", "-oout"}, Partial("text.txt", c.replacing), c.signal);
    EXPECT_EQ(run.exitCode, 9) << run.output;
    EXPECT_NE(run.output.find("Canceled by user."), std::string::npos) << run.output;
    ExpectOutcome("text.txt", c.replacing);
  }
}

TEST_F(InterruptTest, ASignalWhileAnArchiveIsWrittenLeavesTheOldOne) {
  WriteText(Path("text.txt"), Words(4 << 20));
  WriteText(Path("arc.lbx"), kOldContents);
  // The temporary file appears when the writing starts; the packing of the
  // file takes a while after that.
  const uitest::PlainRun run = uitest::RunAndSignalWhenFileAppears(
      root_.string(), {ToolPath(), "a", "-y", "-m6", "-mx1", "arc.lbx", "text.txt"}, Path("arc.lbx.~lbx").string(),
      SIGTERM);
  EXPECT_EQ(run.exitCode, 9) << run.output;
  EXPECT_NE(run.output.find("Canceled by user."), std::string::npos) << run.output;
  EXPECT_EQ(ReadText(Path("arc.lbx")), kOldContents);
  EXPECT_FALSE(fs::exists(Path("arc.lbx.~lbx")));
}

// A file split over volumes, one of them missing: on a terminal lbx asks for
// its folder, with the parts before it written, and waits.
class MissingVolumeTest : public InterruptTest {
 protected:
  void SetUp() override {
    InterruptTest::SetUp();
    WriteText(Path("split.bin"), Words(200000));
    ASSERT_EQ(Run({"a", "-m0", "-v64k", "set.lbx", "split.bin"}).exitCode, 0);
    fs::create_directories(Path("away"));
    fs::rename(Path("set.002"), Path("away/set.002"));
  }
  void WaitAtTheQuestion(uitest::TerminalSession& terminal, bool replacing) const {
    terminal.Expect("the folder of the next volume:");
    EXPECT_TRUE(fs::exists(Partial("split.bin", replacing)));
  }
};

TEST_F(MissingVolumeTest, CtrlCOrSigtermAtAQuestionCancelsThePass) {
  for (const int signal : {SIGINT, SIGTERM}) {
    for (const bool replacing : {false, true}) {
      SCOPED_TRACE(std::string(strsignal(signal)) + (replacing ? ", replacing" : ""));
      fs::remove_all(Path("out"));
      fs::create_directories(Path("out"));
      if (replacing) PlaceOldFile("split.bin");
      uitest::TerminalSession terminal(root_.string(), {ToolPath(), "x", "-y", "set.lbx", "-oout"});
      WaitAtTheQuestion(terminal, replacing);
      if (signal == SIGINT) {
        terminal.SendInterrupt();
      } else {
        ::kill(terminal.Pid(), SIGTERM);
      }
      EXPECT_EQ(terminal.ExitCode(), 9);
      EXPECT_NE(terminal.Output().find("Canceled by user."), std::string::npos) << terminal.Output();
      ExpectOutcome("split.bin", replacing);
    }
  }
}

TEST_F(MissingVolumeTest, AKilledRunKeepsTheFileItWasToReplace) {
  PlaceOldFile("split.bin");
  uitest::TerminalSession terminal(root_.string(), {ToolPath(), "x", "-y", "set.lbx", "-oout"});
  WaitAtTheQuestion(terminal, true);
  ::kill(terminal.Pid(), SIGKILL);
  EXPECT_EQ(terminal.ExitCode(), 128 + SIGKILL);
  EXPECT_EQ(ReadText(Path("out/split.bin")), kOldContents);

  // With every volume there, the file is replaced across them.
  fs::rename(Path("away/set.002"), Path("set.002"));
  const ToolRun run = Run({"x", "-y", "set.lbx", "-oout"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_TRUE(ReadText(Path("out/split.bin")) == ReadText(Path("split.bin")));
}

}  // namespace
}  // namespace lbx::test

#endif
