#include "startup/run/StartProgram.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/System.h"
#include "startup/BoundedText.h"
#include "startup/SfxSession.h"
#include "startup/SfxSettings.h"
#include "tests/sfx/SfxTestSupport.h"

namespace lbx {
namespace {

using test::fs::path;

TEST(StartProgramPlan, EachVariantOpensItsFileFromItsFolder) {
  const struct {
    const char* folder;
    const char* runProgram;
    const char* silentDirectory;
    const char* silentFile;
    const char* interactiveDirectory;
    const char* interactiveFile;
  } cases[] = {
      // Without a folder part both variants start in the target folder.
      {"C:\\target", "setup.exe", "C:\\target", "C:\\target\\setup.exe", "C:\\target", "setup.exe"},
      // With one, the silent variant stays in the target folder and opens the
      // full path; the interactive one moves into the program's folder.
      {"C:\\target\\", "bin\\setup.exe", "C:\\target", "C:\\target\\bin\\setup.exe", "C:\\target\\bin", "setup.exe"},
      {"C:\\t", "a\\b\\x.exe", "C:\\t", "C:\\t\\a\\b\\x.exe", "C:\\t\\a\\b", "x.exe"},
      // A drive root keeps its backslash (only texts longer than three lose it).
      {"C:\\", "x.exe", "C:\\", "C:\\x.exe", "C:\\", "x.exe"},
      {"C:\\", "sub\\x.exe", "C:\\", "C:\\sub\\x.exe", "C:\\sub", "x.exe"},
      // No folder at all: the current one, and the name as it stands.
      {"", "x.exe", "", "x.exe", "", "x.exe"},
  };
  for (const auto& c : cases) {
    ProgramStart silent;
    PlanSilentStart(c.folder, c.runProgram, &silent);
    EXPECT_STREQ(silent.workingDirectory, c.silentDirectory) << c.folder << " + " << c.runProgram;
    EXPECT_STREQ(silent.file, c.silentFile) << c.folder << " + " << c.runProgram;
    ProgramStart interactive;
    PlanInteractiveStart(c.folder, c.runProgram, &interactive);
    EXPECT_STREQ(interactive.workingDirectory, c.interactiveDirectory) << c.folder << " + " << c.runProgram;
    EXPECT_STREQ(interactive.file, c.interactiveFile) << c.folder << " + " << c.runProgram;
  }
}

TEST(StartProgramPlan, LongPathsAreCutToThePathSize) {
  const std::string folder = "C:\\" + std::string(260, 'f');
  ProgramStart silent;
  PlanSilentStart(folder.c_str(), "bin\\program.exe", &silent);
  EXPECT_EQ(std::string(silent.file), (folder + "\\bin\\program.exe").substr(0, kPathSize - 1));
  ProgramStart interactive;
  PlanInteractiveStart(folder.c_str(), "bin\\program.exe", &interactive);
  // The cut path "...\bin\progr" still names the folder bin.
  EXPECT_EQ(std::string(interactive.workingDirectory), folder + "\\bin");
  EXPECT_STREQ(interactive.file, "program.exe");
}

class StartProgramTest : public test::SfxScratchTest {
 protected:
  void SetUp() override {
    SfxScratchTest::SetUp();
    gSession = SfxSession{};
    gSettings = SfxSettings{};
    target_ = root_ / "target";
    test::PlaceProbe(target_ / "bin", "probe");
    BoundedCopy(gSettings.targetFolder, kPathSize, target_.string().c_str());
    BoundedCopy(gSession.runParameters, kPathSize, "alpha \"two words\" x\\y");
    // The program is started from elsewhere, as a package is.
    test::fs::current_path(root_);
  }
  void TearDown() override {
    test::fs::current_path(test::fs::temp_directory_path());
    SfxScratchTest::TearDown();
  }

  void SetRunProgram(const std::string& program) {
    BoundedCopy(gSettings.runProgram, kPathSize, (program + test::kExecutableSuffix).c_str());
  }

  path target_;
};

TEST_F(StartProgramTest, SilentVariantRunsInTheTargetFolder) {
  SetRunProgram("bin\\probe");
  StartProgramSilent();
  EXPECT_EQ(gSession.lastResult, kResultOk);
  EXPECT_TRUE(test::fs::equivalent(test::fs::current_path(), root_)) << "the current folder is restored";
  const test::ProbeRecord record = test::WaitForProbeRecord(target_ / "bin");
  ASSERT_TRUE(record.found);
  EXPECT_TRUE(test::fs::equivalent(record.workingFolder, target_)) << record.workingFolder;
  EXPECT_EQ(record.arguments, (std::vector<std::string>{"alpha", "two words", "x\\y"}));
}

TEST_F(StartProgramTest, InteractiveVariantRunsInTheProgramsFolder) {
  SetRunProgram("bin\\probe");
  StartProgramInteractive(gSettings.targetFolder);
  EXPECT_EQ(gSession.lastResult, kResultOk);
  EXPECT_TRUE(test::fs::equivalent(test::fs::current_path(), root_));
  const test::ProbeRecord record = test::WaitForProbeRecord(target_ / "bin");
  ASSERT_TRUE(record.found);
  EXPECT_TRUE(test::fs::equivalent(record.workingFolder, target_ / "bin")) << record.workingFolder;
  EXPECT_EQ(record.arguments, (std::vector<std::string>{"alpha", "two words", "x\\y"}));
}

TEST_F(StartProgramTest, AProgramThatCannotStartGives28007) {
  // A missing program in each variant, and in the interactive one a folder
  // that does not exist: the bare name must not be found elsewhere (here: a
  // program of that name in the current folder).
  SetRunProgram("bin\\missing");
  StartProgramSilent();
  EXPECT_EQ(gSession.lastResult, kResultRunFailed);
  gSession.lastResult = kResultOk;
  StartProgramInteractive(gSettings.targetFolder);
  EXPECT_EQ(gSession.lastResult, kResultRunFailed);
  gSession.lastResult = kResultOk;
  test::PlaceProbe(root_, "probe");  // the same name in the current folder
  SetRunProgram("nowhere\\probe");
  StartProgramInteractive(gSettings.targetFolder);
  EXPECT_EQ(gSession.lastResult, kResultRunFailed);
  EXPECT_TRUE(test::fs::equivalent(test::fs::current_path(), root_));
}

#ifndef _WIN32
TEST_F(StartProgramTest, ADocumentWithoutAnOpenerGives28007) {
  test::WriteText(target_ / "readme.txt", "text");
  BoundedCopy(gSettings.runProgram, kPathSize, "readme.txt");
  const char* savedPath = std::getenv("PATH");
  const std::string saved = savedPath != nullptr ? savedPath : "";
  setenv("PATH", (root_ / "no-tools-here").c_str(), 1);
  StartProgramSilent();
  setenv("PATH", saved.c_str(), 1);
  EXPECT_EQ(gSession.lastResult, kResultRunFailed);
}
#endif

}  // namespace
}  // namespace lbx
