// lbx a without -m: each file gets its method from its content, shown when it
// is added and in the listing; solid runs group the files of one kind; files
// that look like one kind and are not come back all the same; and the archive
// is the same byte for byte on one thread and on many.
#include <gtest/gtest.h>

#include <algorithm>

#include "ToolRunner.h"
#include "tests/packer/ArchiveWalk.h"
#include "tests/packer/ContentSamples.h"

namespace lbx::test {
namespace {

class MethodChoiceTest : public ToolTest {
 protected:
  void SetUp() override {
    ToolTest::SetUp();
    WriteText(Path("src/prog.exe"), samples::Pe());
    WriteText(Path("src/prog.elf"), samples::Elf());
    // A real program of this platform: its first 200 KB, enough for its headers and code.
    WriteText(Path("src/lbx-itself"), ReadText(ToolPath()).substr(0, 200000));
    WriteText(Path("src/sound.wav"), samples::Wave());
    WriteText(Path("src/pic.bmp"), samples::Bitmap());
    WriteText(Path("src/readme.txt"), samples::Text());
    WriteText(Path("src/icon.png"), samples::Png());
    WriteText(Path("src/bundle.zip"), samples::Zip());
    WriteText(Path("src/docs/notes.txt"), samples::Text(12000));
    WriteText(Path("src/empty"), "");
    // Look-alikes: a text named as a program, a WAV cut short after its header.
    WriteText(Path("src/fake.exe"), samples::Text(8000));
    WriteText(Path("src/cut.wav"), samples::Wave().substr(0, 3000));
    source_ = Tree(Path("src"));
  }

  // Packs, tests and extracts; returns the listing.
  std::string RoundTrip(const std::vector<std::string>& switches, const std::string& archive = "arc.lbx") {
    std::vector<std::string> add = {"a", archive, "src", "-y"};
    add.insert(add.end(), switches.begin(), switches.end());
    const ToolRun packed = Run(add);
    EXPECT_EQ(packed.exitCode, 0) << packed.err;
    added_ = packed.out;
    const ToolRun tested = Run({"t", archive});
    EXPECT_EQ(tested.exitCode, 0) << tested.out << tested.err;
    fs::remove_all(Path("out"));
    EXPECT_EQ(Run({"x", archive, "-oout", "-y"}).exitCode, 0);
    EXPECT_EQ(Tree(Path("out/src")), source_);
    return Run({"l", archive}).out;
  }

  static std::string Method(const std::string& listing, const std::string& name) {
    const std::vector<std::string> fields = ListedFields(listing, name);
    return fields.size() >= 2 ? fields[fields.size() - 2] : "(missing)";
  }

  std::map<std::string, std::string> source_;
  std::string added_;
};

TEST_F(MethodChoiceTest, EachFileGetsTheMethodOfItsContent) {
  const std::string listing = RoundTrip({"-mx5"});
  const struct {
    const char* name;
    const char* method;  // the listing's method field up to its dictionary
  } cases[] = {
      {"src\\readme.txt", "m6"}, {"src\\docs\\notes.txt", "m6"}, {"src\\fake.exe", "m6"},
      {"src\\icon.png", "m0"},   {"src\\bundle.zip", "m0"},      {"src\\empty", "m0"},
      {"src\\prog.exe", "m3"},   {"src\\prog.elf", "m3"},        {"src\\lbx-itself", "m3"},
      {"src\\sound.wav", "m5"},  {"src\\cut.wav", "m5"},      {"src\\pic.bmp", "m3"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Method(listing, c.name).substr(0, 2), c.method) << c.name << "\n" << listing;
  }
  for (const char* line : {"Adding src\\prog.exe (code, -m3", "Adding src\\lbx-itself (code, -m3",
                           "Adding src\\sound.wav (wave, -m5)", "Adding src\\pic.bmp (bitmap, -m3",
                           "Adding src\\icon.png (compressed, -m0)", "Adding src\\fake.exe (text, -m6)"}) {
    EXPECT_NE(added_.find(line), std::string::npos) << line << "\n" << added_;
  }
  // -m still forces one method on every file.
  const std::string forced = RoundTrip({"-m2"});
  EXPECT_EQ(Method(forced, "src\\readme.txt").substr(0, 2), "m2");
  EXPECT_EQ(Method(forced, "src\\icon.png"), "m0") << "what does not shrink is stored";
  EXPECT_EQ(added_.find(" (text"), std::string::npos);
}

TEST_F(MethodChoiceTest, SolidRunsGroupTheFilesOfOneKind) {
  const std::string listing = RoundTrip({"-s", "-mx3"});
  std::vector<std::string> order;
  std::istringstream lines(listing);
  for (std::string line; std::getline(lines, line);) {
    const std::size_t at = line.find(" src\\");
    if (at != std::string::npos && line.find("....A") != std::string::npos) order.push_back(line.substr(at + 1));
  }
  auto place = [&](const std::string& name) {
    return std::find(order.begin(), order.end(), name) - order.begin();
  };
  // The three texts form one run, the three programs another.
  std::vector<std::ptrdiff_t> texts = {place("src\\readme.txt"), place("src\\fake.exe"), place("src\\docs\\notes.txt")};
  std::vector<std::ptrdiff_t> programs = {place("src\\prog.exe"), place("src\\prog.elf"), place("src\\lbx-itself")};
  for (auto* group : {&texts, &programs}) {
    std::sort(group->begin(), group->end());
    EXPECT_EQ(group->back() - group->front(), 2) << listing;
  }
  EXPECT_NE(listing.find("Solid: yes"), std::string::npos);
  // Each run's first entry starts afresh and the others continue it; method 5
  // keeps nothing from sound to sound, so each sound is a run of its own.
  const std::string bytes = ReadText(Path("arc.lbx"));
  const WalkedArchive walked = WalkArchive(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
  ASSERT_EQ(walked.error, "");
  std::map<std::string, bool> continues;
  for (const WalkedGroup& group : walked.groups) continues[group.name] = (group.head.flags & 0x0004) != 0;
  EXPECT_EQ(continues.at("src\\sound.wav"), false);
  EXPECT_EQ(continues.at("src\\cut.wav"), false);
  EXPECT_EQ(continues.at(order[static_cast<std::size_t>(texts.front())]), false);
  EXPECT_EQ(continues.at(order[static_cast<std::size_t>(texts.back())]), true);

  // At -mx9 texts get the chooser's own PPM model and bitmaps method 7.
  const std::string strongest = RoundTrip({"-s", "-mx9"}, "strongest.lbx");
  EXPECT_EQ(Method(strongest, "src\\readme.txt"), "m6") << strongest;
  EXPECT_EQ(Method(strongest, "src\\pic.bmp").substr(0, 2), "m7") << strongest;
}

TEST_F(MethodChoiceTest, OneThreadAndManyWriteTheSameArchive) {
  // A first run reads every file once, so that their last-access times (which
  // the archive records) no longer move.
  ASSERT_EQ(Run({"a", "warm.lbx", "src", "-y"}).exitCode, 0);
  for (const std::vector<std::string>& switches :
       {std::vector<std::string>{}, {"-s"}, {"-s", "-mx9"}, {"-m3"}, {"-m6", "-s"}}) {
    std::vector<std::string> one = {"a", "one.lbx", "src", "-y", "-mmt1"};
    std::vector<std::string> many = {"a", "many.lbx", "src", "-y", "-mmt6"};
    one.insert(one.end(), switches.begin(), switches.end());
    many.insert(many.end(), switches.begin(), switches.end());
    ASSERT_EQ(Run(one).exitCode, 0);
    ASSERT_EQ(Run(many).exitCode, 0);
    const std::string a = ReadText(Path("one.lbx"));
    EXPECT_FALSE(a.empty());
    EXPECT_TRUE(a == ReadText(Path("many.lbx"))) << "switches: " << testing::PrintToString(switches);
  }
}

TEST_F(MethodChoiceTest, ThreadCountsThatMeanNothingAreRefused) {
  for (const char* bad : {"-mmt0", "-mmtx", "-mmt99999"}) {
    const ToolRun run = Run({"a", "arc.lbx", "src", bad});
    EXPECT_NE(run.exitCode, 0) << bad;
    EXPECT_NE(run.err.find("thread count"), std::string::npos) << run.err;
  }
}

}  // namespace
}  // namespace lbx::test
