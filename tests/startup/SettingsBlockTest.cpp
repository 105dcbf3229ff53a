#include "startup/SettingsBlock.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/FileSystem.h"
#include "startup/BoundedText.h"
#include "startup/LanguageTable.h"
#include "startup/PathHelpers.h"
#include "startup/SfxSession.h"
#include "startup/SfxSettings.h"
#include "startup/StartupError.h"
#include "startup/TempName.h"
#include "tests/startup/SettingsTestSupport.h"

namespace lbx {
namespace {

using test::Bytes;
using test::FieldValues;
using test::HeadValues;

constexpr std::size_t kStart = 50000;
constexpr std::uint32_t kWindow = 1048576;

std::vector<StartupError> gShown;
void RecordShown(StartupError kind, const char* /*text*/) { gShown.push_back(kind); }

// Each test writes its package into a private folder and runs the reader on it,
// with the process's temporary folder redirected to a private, empty folder so
// that every file the reader leaves behind shows.
class SettingsBlockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(scratch_.Ok());
    gShown.clear();
    SetStartupErrorPresenter(&RecordShown);
    gSession = SfxSession{};
    gSettings = SfxSettings{};
    packageFolder_ = scratch_.Root() + "package";
    ASSERT_TRUE(platform::CreateDirectory(packageFolder_.c_str()));
    packagePath_ = packageFolder_ + "\\setup.exe";
  }
  void TearDown() override {
    SetStartupErrorPresenter(nullptr);
    FreeLanguageTable();
    gSession = SfxSession{};
    gSettings = SfxSettings{};
  }

  int Run(const Bytes& package) {
    EXPECT_TRUE(test::WriteWholeFile(packagePath_, package));
    return RunOn(packagePath_);
  }
  int RunOn(const std::string& path) {
    BoundedCopy(gSession.programPath, kPathSize, path.c_str());
    return ReadSettingsBlock();
  }
  std::vector<std::string> TempLeftovers() const { return test::FolderEntries(scratch_.TempFolder()); }

  test::ScratchTemp scratch_;
  std::string packageFolder_;
  std::string packagePath_;
};

FieldValues Marked(const char* folder) {
  FieldValues fields;
  fields.targetFolder = folder;
  return fields;
}

// Where the head starts relative to the search start decides whether it is seen.
TEST_F(SettingsBlockTest, BlockIsFoundOnlyFromTheSearchStartOn) {
  struct Case {
    std::size_t stubSize;
    int expected;
  };
  for (const Case c : {Case{kStart, 0}, Case{kStart + 1, 0}, Case{kStart - 1, -1}}) {
    SCOPED_TRACE(c.stubSize);
    gShown.clear();
    gSession = SfxSession{};
    EXPECT_EQ(Run(test::PackageBytes(c.stubSize, test::SettingsBlockBytes(Marked("found")))), c.expected);
    if (c.expected == 0) {
      EXPECT_STREQ(gSettings.targetFolder, "found");
      EXPECT_TRUE(gShown.empty());
    } else {
      EXPECT_EQ(gShown, std::vector<StartupError>{StartupError::NoSettingsBlock});
    }
  }
}

// A head counts only at positions i < n - 18, n being the bytes read into the
// window (at most 1 MiB from the search start). A head just inside is taken (its
// one-byte language text then fails to load: -2); one byte further it is not
// seen at all (-1).
TEST_F(SettingsBlockTest, WindowEdgeDecidesWhetherAHeadIsSeen) {
  struct Case {
    const char* name;
    std::uint32_t bytesAfterStart;
    std::uint32_t headAt;
    int expected;
  };
  const Case cases[] = {
      {"file end, last position", 100, 100 - 19, -2},
      {"file end, first position too far", 100, 100 - 18, -1},
      {"full window, last position", kWindow + 1000, kWindow - 19, -2},
      {"full window, first position too far", kWindow + 1000, kWindow - 18, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes package(kStart + c.bytesAfterStart, 0);
    Bytes head;
    HeadValues values;
    values.languageSize = 1;
    test::AppendHead(head, values);
    std::memcpy(package.data() + kStart + c.headAt, head.data(), head.size());
    gShown.clear();
    EXPECT_EQ(Run(package), c.expected);
    EXPECT_EQ(gShown.size(), 1u);
    EXPECT_TRUE(TempLeftovers().empty());
  }
}

// A head that fails one of the number tests (or the magic) is passed over and the
// scan goes on with the next byte; the first head that passes them all wins.
TEST_F(SettingsBlockTest, HeadsFailingATestAreSkipped) {
  struct Case {
    const char* name;
    void (*patch)(HeadValues&);
    bool firstWins;
  };
  const Case cases[] = {
      {"version 4", [](HeadValues& h) { h.version = 4; }, false},
      {"version 0", [](HeadValues& h) { h.version = 0; }, false},
      {"version 6", [](HeadValues& h) { h.version = 6; }, true},
      {"language size 0", [](HeadValues& h) { h.languageSize = 0; }, false},
      {"language size 65536", [](HeadValues& h) { h.languageSize = 65536; }, false},
      {"magic number 110799", [](HeadValues& h) { h.magicNumber = 110799; }, false},
      {"magic LB5SFx", [](HeadValues& h) { h.magic = "LB5SFx"; }, false},
      {"unchanged", [](HeadValues&) {}, true},
  };
  const std::string language = test::MinimalLanguageIni();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HeadValues head;
    head.languageSize = static_cast<std::uint32_t>(language.size());
    c.patch(head);
    Bytes package(kStart, 0);
    test::AppendHead(package, head);
    test::AppendRaw(package, language);
    test::AppendFields(package, Marked("first"));
    const Bytes second = test::SettingsBlockBytes(Marked("second"));
    package.insert(package.end(), second.begin(), second.end());
    gSession = SfxSession{};
    ASSERT_EQ(Run(package), 0);
    EXPECT_STREQ(gSettings.targetFolder, c.firstWins ? "first" : "second");
  }
}

// A text exactly at its cap is read whole and terminated; the field after it
// is read from the right place.
TEST_F(SettingsBlockTest, TextsAtTheirCapAreReadWhole) {
  FieldValues fields;
  fields.infoTitle = std::string(255, 't');
  fields.infoText = std::string(4095, 'i');
  fields.infoKind = 2;
  fields.aboutText = std::string(255, 'a');
  fields.targetFolder = std::string(255, 'f');
  fields.ignoredText2 = std::string(255, 'g');
  fields.ignoredNumber3 = 33;
  ASSERT_EQ(Run(test::PackageBytes(kStart, test::SettingsBlockBytes(fields))), 0);

  EXPECT_EQ(gSettings.infoTitleLength, 255u);
  EXPECT_EQ(std::string(gSettings.infoTitle), fields.infoTitle);
  EXPECT_EQ(gSettings.infoTextLength, 4095u);
  EXPECT_EQ(std::string(gSettings.infoText), fields.infoText);
  EXPECT_EQ(gSettings.infoKind, 2u);
  EXPECT_EQ(std::string(gSettings.aboutText), fields.aboutText);
  EXPECT_EQ(std::string(gSettings.targetFolder), fields.targetFolder);
  EXPECT_EQ(std::string(gSettings.ignoredText2), fields.ignoredText2);
  EXPECT_EQ(gSettings.ignoredNumber3, 33u);
}

// A text longer than its cap keeps its first cap bytes; the rest is skipped, so
// the fields after it are still read from their places.
TEST_F(SettingsBlockTest, TextsOverTheirCapAreCutAndTheRestSkipped) {
  FieldValues fields;
  fields.infoTitle = std::string(255, 't') + std::string(45, 'X');
  fields.infoText = std::string(4095, 'i') + "overflow";
  fields.infoKind = 1;
  fields.runProgram = std::string(255, 'r') + "|/s";
  fields.overwriteOption = 7;
  fields.ignoredNumber4 = 44;
  ASSERT_EQ(Run(test::PackageBytes(kStart, test::SettingsBlockBytes(fields))), 0);

  EXPECT_EQ(gSettings.infoTitleLength, 255u);
  EXPECT_EQ(std::string(gSettings.infoTitle), std::string(255, 't'));
  EXPECT_EQ(gSettings.infoTextLength, 4095u);
  EXPECT_EQ(std::string(gSettings.infoText), std::string(4095, 'i'));
  EXPECT_EQ(gSettings.infoKind, 1u);
  EXPECT_EQ(std::string(gSettings.runProgram), std::string(255, 'r'));
  EXPECT_EQ(gSettings.overwriteOption, 7u);
  EXPECT_EQ(gSettings.ignoredNumber4, 44u);
}

// What each preparation mode makes of the folder, the program and the commands.
TEST_F(SettingsBlockTest, ModesPrepareFolderProgramAndParameters) {
  struct Case {
    const char* name;
    FieldValues fields;
    const char* targetFolder;  // "{package}" is the program's folder, "{temp}" the temporary folder
    const char* runProgram;
    const char* runParameters;
    const char* extraCommand;
    const char* extraCommand2;
    bool noReplacePrompt;
  };
  const Case cases[] = {
      {"mode 0: empty folder gives the program's folder", {.mode = 0}, "{package}", "", "", "", "", false},
      {"mode 0: program and two switches",
       {.mode = 0, .targetFolder = "C:\\Out", .runProgram = "setup.exe| /s /v"},
       "C:\\Out", "setup.exe", " /s /v", "", "", false},
      {"mode 0: program without parameters",
       {.mode = 0, .targetFolder = "C:\\Out", .runProgram = "setup.exe"},
       "C:\\Out", "setup.exe", "", "", "", false},
      {"mode 0: command that begins with the bar",
       {.mode = 0, .targetFolder = "C:\\Out", .runProgram = "|/q"},
       "C:\\Out", "|/q", "/q", "", "", false},
      {"mode 0: macro expanded",
       {.mode = 0, .targetFolder = "%temp%\\\\App"}, "{temp}App", "", "", "", "", false},
      {"mode 0: overwrite option", {.mode = 0, .targetFolder = "C:\\Out", .overwriteOption = 1},
       "C:\\Out", "", "", "", "", true},
      {"mode 0: silent", {.mode = 0, .targetFolder = "C:\\Out", .silent = 1}, "C:\\Out", "", "", "", "", true},
      {"mode 1: everything as written",
       {.mode = 1, .targetFolder = "%Temp%\\App", .runProgram = "a.exe|-x", .overwriteOption = 1, .silent = 1,
        .extraCommand = "c.exe|-z"},
       "%Temp%\\App", "a.exe|-x", "", "c.exe|-z", "", false},
      {"mode 1: empty folder stays empty", {.mode = 1}, "", "", "", "", "", false},
      {"mode 2: parameters from the first command, which the second copies",
       {.mode = 2, .targetFolder = "%Temp%", .runProgram = "b.exe|-y", .extraCommand = "run.exe|-a -b"},
       "%Temp%", "b.exe|-y", "-a -b", "run.exe", "run.exe", true},
      {"mode 2: second command cut, its parameters dropped",
       {.mode = 2, .extraCommand = "run.exe|-a", .extraCommand2 = "two.exe|-c"},
       "", "", "-a", "run.exe", "two.exe", true},
  };
  const std::string tempFolder = scratch_.TempFolder();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    gSession = SfxSession{};
    ASSERT_EQ(Run(test::PackageBytes(kStart, test::SettingsBlockBytes(c.fields))), 0);
    std::string folder = c.targetFolder;
    if (folder == "{package}") folder = packageFolder_;
    if (folder.rfind("{temp}", 0) == 0) folder = tempFolder + folder.substr(6);
    EXPECT_EQ(std::string(gSettings.targetFolder), folder);
    EXPECT_STREQ(gSettings.runProgram, c.runProgram);
    EXPECT_STREQ(gSession.runParameters, c.runParameters);
    EXPECT_STREQ(gSettings.extraCommand, c.extraCommand);
    EXPECT_STREQ(gSettings.extraCommand2, c.extraCommand2);
    EXPECT_EQ(gSession.noReplacePrompt, c.noReplacePrompt);
  }
}

// The about text counts by its stored length, the information box by its text.
TEST_F(SettingsBlockTest, AboutTextCountsByLengthAndInfoByText) {
  FieldValues fields;
  fields.aboutText = std::string("\0ab", 3);
  fields.infoText = "Read me";
  ASSERT_EQ(Run(test::PackageBytes(kStart, test::SettingsBlockBytes(fields))), 0);
  EXPECT_EQ(gSettings.aboutTextLength, 3u);
  EXPECT_EQ(gSettings.aboutText[0], '\0');
  EXPECT_EQ(gSettings.aboutText[1], 'a');
  EXPECT_TRUE(gSession.infoPending);

  gSession = SfxSession{};
  ASSERT_EQ(Run(test::PackageBytes(kStart, test::SettingsBlockBytes(FieldValues{}))), 0);
  EXPECT_FALSE(gSession.infoPending);
}

// The signature check starts by itself for program files of up to 16 MiB.
TEST_F(SettingsBlockTest, AutoCheckForProgramFilesUpToSixteenMebibytes) {
  for (const std::int64_t size : {std::int64_t{16777216}, std::int64_t{16777217}}) {
    SCOPED_TRACE(size);
    ASSERT_TRUE(test::WriteWholeFile(packagePath_, test::PackageBytes(kStart, test::SettingsBlockBytes({}))));
    const platform::FileHandle file =
        platform::OpenFile(packagePath_.c_str(), platform::FileAccess::Write, platform::FileShare::Read,
                           platform::FileCreation::OpenExisting, platform::kAttributeArchive);
    ASSERT_NE(file, platform::kInvalidFileHandle);
    ASSERT_EQ(platform::SeekFile(file, size - 1, platform::SeekOrigin::Begin), size - 1);
    std::uint32_t done = 0;
    ASSERT_TRUE(platform::WriteFile(file, "z", 1, &done));
    platform::CloseFile(file);
    gSession = SfxSession{};
    ASSERT_EQ(RunOn(packagePath_), 0);
    EXPECT_EQ(gSession.autoCheck, size <= 16777216);
  }
}

// A file that ends within the fields leaves every field from there on zero; a
// text cut short keeps what was there.
TEST_F(SettingsBlockTest, FieldsMissingAtTheFileEndStayZero) {
  FieldValues fields;
  fields.ignoredNumber1 = 11;
  fields.infoTitle = "title";
  fields.infoKind = 2;
  fields.targetFolder = "target";
  fields.runProgram = "run.exe";
  fields.overwriteOption = 1;
  fields.silent = 1;
  fields.extraCommand = "extra";
  fields.ignoredNumber4 = 44;
  const Bytes full = test::SettingsBlockBytes(fields);
  const std::size_t fieldsStart = 18 + test::MinimalLanguageIni().size();
  // mode, two numbers, infoTitle, infoText, infoKind, aboutText, targetFolder.
  const std::size_t afterTarget = fieldsStart + 12 + (4 + 5) + 4 + 4 + 4 + (4 + 6);
  const std::size_t afterRun = afterTarget + 4 + 7;

  struct Case {
    const char* name;
    std::size_t cut;
    const char* runProgram;
    std::uint32_t overwriteOption;
  };
  const Case cases[] = {
      {"after the target folder", afterTarget, "", 0},
      {"inside the program text", afterTarget + 4 + 3, "run", 0},
      {"inside the overwrite number", afterRun + 2, "run.exe", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    gSession = SfxSession{};
    const Bytes block(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(c.cut));
    ASSERT_EQ(Run(test::PackageBytes(kStart, block)), 0);
    EXPECT_EQ(gSettings.ignoredNumber1, 11u);
    EXPECT_STREQ(gSettings.infoTitle, "title");
    EXPECT_EQ(gSettings.infoKind, 2u);
    EXPECT_STREQ(gSettings.targetFolder, "target");
    EXPECT_STREQ(gSettings.runProgram, c.runProgram);
    EXPECT_EQ(gSettings.overwriteOption, c.overwriteOption);
    EXPECT_EQ(gSettings.silent, 0u);
    EXPECT_STREQ(gSettings.extraCommand, "");
    EXPECT_EQ(gSettings.ignoredNumber4, 0u);
  }
}

// A language size beyond the file's end copies what there is; the loader decides
// on the shorter text (here it is complete, so the load succeeds).
TEST_F(SettingsBlockTest, LanguageTextCutByTheFileEndIsCopiedAsFarAsItGoes) {
  const std::string language = test::MinimalLanguageIni();
  Bytes package(kStart, 0);
  HeadValues head;
  head.languageSize = static_cast<std::uint32_t>(language.size() + 1000);
  test::AppendHead(package, head);
  test::AppendRaw(package, language);
  ASSERT_EQ(Run(package), 0);
  EXPECT_STREQ(LanguageText(73), "Text 73");
  EXPECT_EQ(gSettings.silent, 0u);
  EXPECT_TRUE(TempLeftovers().empty());
}

// The temporary language file is gone afterwards, whether the table loaded or not.
TEST_F(SettingsBlockTest, LanguageFileIsDeletedAfterTheLoad) {
  ASSERT_EQ(Run(test::PackageBytes(kStart, test::SettingsBlockBytes({}))), 0);
  EXPECT_STREQ(LanguageText(34), "%s %s %s %s");
  EXPECT_TRUE(TempLeftovers().empty());

  std::string broken = test::MinimalLanguageIni();
  broken.replace(broken.find("34=%s %s %s %s"), 14, "34=%s %s %s");
  EXPECT_EQ(Run(test::PackageBytes(kStart, test::SettingsBlockBytes({}, broken))), -2);
  EXPECT_EQ(gShown, std::vector<StartupError>{StartupError::NoLanguageTable});
  EXPECT_TRUE(TempLeftovers().empty());
}

TEST_F(SettingsBlockTest, MissingProgramFileIsNoSettings) {
  EXPECT_EQ(RunOn(scratch_.Root() + "absent.exe"), -1);
  EXPECT_EQ(gShown, std::vector<StartupError>{StartupError::NoSettingsBlock});
}

// The language file's folder is created when it is missing; when it cannot be
// created the reader reports kind 5.
TEST_F(SettingsBlockTest, TemporaryFolderIsCreatedOrReported) {
  const std::string made = scratch_.Root() + "made\\deeper\\";
  test::SetTempFolderVariable(made);
  ASSERT_EQ(Run(test::PackageBytes(kStart, test::SettingsBlockBytes({}))), 0);
  EXPECT_TRUE(test::IsFolder(scratch_.Root() + "made\\deeper"));
  EXPECT_TRUE(test::FolderEntries(made).empty());

  ASSERT_TRUE(test::WriteWholeFile(scratch_.Root() + "plain", Bytes{1}));
  test::SetTempFolderVariable(scratch_.Root() + "plain\\sub\\");
  EXPECT_EQ(Run(test::PackageBytes(kStart, test::SettingsBlockBytes({}))), 5);
  EXPECT_EQ(gShown, std::vector<StartupError>{StartupError::TempAccess});
}

// The language file is created exclusively: a name that is taken by a folder (or,
// on Linux, by a link that points elsewhere) is never opened; another name is
// drawn once the clock moves on.
TEST_F(SettingsBlockTest, LanguageFileIsNeverOpenedThroughATakenName) {
  const std::string temp = scratch_.TempFolder();
  const std::string victim = scratch_.Root() + "victim";
  const std::uint32_t now = TempNameSeed();
  const std::string first = temp + std::to_string(TempNameNumber(now)) + ".~cx";
  const std::string second = temp + std::to_string(TempNameNumber(now + 1)) + ".~cx";
  ASSERT_TRUE(platform::CreateDirectory(first.c_str()));
#ifdef _WIN32
  ASSERT_TRUE(platform::CreateDirectory(second.c_str()));
#else
  auto native = [](std::string path) {
    for (char& c : path) {
      if (c == '\\') c = '/';
    }
    return path;
  };
  std::filesystem::create_symlink(native(victim), native(second));
#endif

  ASSERT_EQ(Run(test::PackageBytes(kStart, test::SettingsBlockBytes({}))), 0);
  EXPECT_STREQ(LanguageText(0), "Text 0");
  EXPECT_FALSE(test::NameExists(victim));
  EXPECT_TRUE(test::IsFolder(first));
  EXPECT_TRUE(test::FolderEntries(first + "\\").empty());
  std::vector<std::string> left = TempLeftovers();
  EXPECT_EQ(left.size(), 2u);
}

}  // namespace
}  // namespace lbx
