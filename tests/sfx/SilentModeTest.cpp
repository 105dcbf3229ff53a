// Silent mode inside the test program: a package file is read as the stub
// reads its own file (settings block, then the archive behind it), extracted
// and its program started. The stub's bytes play no part in that, so a few
// zeros stand in for them, and the whole run happens where the sanitizers
// watch it.
#include "startup/run/SelfExtractor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "packer/ArchiveWriter.h"
#include "packer/SettingsBlockWriter.h"
#include "startup/BoundedText.h"
#include "startup/PathHelpers.h"
#include "startup/SettingsBlock.h"
#include "startup/SfxSession.h"
#include "startup/SfxSettings.h"
#include "tests/sfx/SfxTestSupport.h"

namespace lbx {
namespace {

namespace fs = test::fs;

// 2024-05-01 12:00, local time.
constexpr std::uint32_t kDosDateTime = ((2024u - 1980u) << 9 | 5u << 5 | 1u) << 16 | 12u << 11;

class SilentModeTest : public test::SfxScratchTest {
 protected:
  void SetUp() override {
    SfxScratchTest::SetUp();
    gSession = SfxSession{};
    target_ = root_ / "target";
    probeName_ = std::string("app\\probe") + test::kExecutableSuffix;
  }

  // A package whose archive holds app\, app\readme.txt and the probe.
  fs::path WritePackage(const std::string& runProgram) {
    static SfxSettings settings;
    settings = SfxSettings{};
    settings.silent = 1;
    // Settings hold backslash paths, as lbx sfx writes them.
    std::string target = target_.string();
    SlashesToBackslashes(target.data());
    SetSettingsText(settings, SettingsFieldId::TargetFolder, target);
    SetSettingsText(settings, SettingsFieldId::RunProgram, runProgram);
    const std::string language =
        test::ReadText(fs::path(LBX_TEST_DATA_DIR).parent_path().parent_path() / "data" / "lbx-english.ini");
    std::vector<std::uint8_t> block;
    EXPECT_EQ(WriteSettingsBlock(language, settings, &block), SettingsWriteResult::Ok);
    ArchiveWriterOptions options;
    EXPECT_EQ(BuildPackage(std::vector<std::uint8_t>(4096, 0), block, {}, &options.leadingBytes),
              SettingsWriteResult::Ok);

    const fs::path package = root_ / "package";
    ArchiveWriter writer;
    EXPECT_EQ(writer.Create(package.string(), options), kResultOk);
    FolderEntry folder;
    folder.header.name = "app";
    EXPECT_EQ(writer.AddFolder(folder), kResultOk);
    const std::string probe = test::ReadText(LBX_PROBE_PATH);
    const struct {
      std::string name;
      std::string data;
    } files[] = {{"app\\readme.txt", "Read me.\n"}, {probeName_, probe}};
    for (const auto& file : files) {
      FileEntry entry;
      entry.header.name = file.name;
      entry.header.dosDateTime = kDosDateTime;
      const std::vector<std::uint8_t> data(file.data.begin(), file.data.end());
      EXPECT_EQ(writer.AddStoredFile(entry, data), kResultOk);
    }
    EXPECT_EQ(writer.Finish(), kResultOk);
    return package;
  }

  // Start-up and silent mode as the stub runs them for its own file.
  int RunPackage(const fs::path& package) {
    BoundedCopy(gSession.programPath, kPathSize, package.string().c_str());
    const int startup = ReadSettingsBlock();
    if (startup != 0) return startup;
    EXPECT_NE(gSettings.silent, 0u);
    return RunSilentMode();
  }

  fs::path target_;
  std::string probeName_;
};

TEST_F(SilentModeTest, ExtractsAndStartsTheProgram) {
  const fs::path package = WritePackage(probeName_ + "|one \"two three\"");
  ASSERT_EQ(RunPackage(package), 0);
  EXPECT_EQ(gSession.lastResult, kResultOk);
  EXPECT_EQ(test::ReadText(target_ / "app" / "readme.txt"), "Read me.\n");
  const test::ProbeRecord record = test::WaitForProbeRecord(target_ / "app");
  ASSERT_TRUE(record.found);
  EXPECT_TRUE(fs::equivalent(record.workingFolder, target_)) << record.workingFolder;
  EXPECT_EQ(record.arguments, (std::vector<std::string>{"one", "two three"}));
}

TEST_F(SilentModeTest, DamagedDataEndsWithItsExitCodeAndNoProgram) {
  const fs::path package = WritePackage(probeName_);
  std::string bytes = test::ReadText(package);
  bytes.replace(bytes.find("Read me."), 1, "X");
  test::WriteText(package, bytes);
  EXPECT_EQ(RunPackage(package), 4);
  EXPECT_EQ(gSession.lastResult, kResultCrcMismatch);
  EXPECT_FALSE(fs::exists(target_ / "app" / "probe-record.txt"));
}

}  // namespace
}  // namespace lbx
