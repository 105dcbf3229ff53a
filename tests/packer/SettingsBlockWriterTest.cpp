#include "packer/SettingsBlockWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "startup/BoundedText.h"
#include "startup/LanguageTable.h"
#include "startup/SettingsBlock.h"
#include "startup/SfxSession.h"
#include "startup/StartupError.h"
#include "tests/startup/SettingsTestSupport.h"

namespace lbx {
namespace {

using test::Bytes;

constexpr std::size_t kStart = 50000;

// A different value in every field.
test::FieldValues DistinctValues() {
  return {.mode = 1,
          .ignoredNumber1 = 0x01020304,
          .ignoredNumber2 = 2,
          .infoTitle = "Title",
          .infoText = std::string(4095, 'i'),
          .infoKind = 3,
          .aboutText = "About",
          .targetFolder = "%Temp%\\Target",
          .runProgram = std::string(255, 'r'),
          .overwriteOption = 4,
          .silent = 5,
          .ignoredText1 = "ignored one",
          .extraCommand = "extra.exe|-e",
          .extraCommand2 = "extra2.exe",
          .ignoredText2 = "ignored two",
          .ignoredNumber3 = 6,
          .ignoredNumber4 = 0xFFFFFFFF};
}

SfxSettings SettingsOf(const test::FieldValues& values) {
  SfxSettings settings{};
  settings.mode = values.mode;
  settings.ignoredNumber1 = values.ignoredNumber1;
  settings.ignoredNumber2 = values.ignoredNumber2;
  settings.infoKind = values.infoKind;
  settings.overwriteOption = values.overwriteOption;
  settings.silent = values.silent;
  settings.ignoredNumber3 = values.ignoredNumber3;
  settings.ignoredNumber4 = values.ignoredNumber4;
  const std::pair<SettingsFieldId, const std::string*> texts[] = {
      {SettingsFieldId::InfoTitle, &values.infoTitle},       {SettingsFieldId::InfoText, &values.infoText},
      {SettingsFieldId::AboutText, &values.aboutText},       {SettingsFieldId::TargetFolder, &values.targetFolder},
      {SettingsFieldId::RunProgram, &values.runProgram},     {SettingsFieldId::IgnoredText1, &values.ignoredText1},
      {SettingsFieldId::ExtraCommand, &values.extraCommand}, {SettingsFieldId::ExtraCommand2, &values.extraCommand2},
      {SettingsFieldId::IgnoredText2, &values.ignoredText2},
  };
  for (const auto& [id, text] : texts) EXPECT_EQ(SetSettingsText(settings, id, *text), SettingsWriteResult::Ok);
  return settings;
}

// The writer's bytes equal a block laid out by hand: head, language text, the
// 17 fields in their order.
TEST(SettingsBlockWriterTest, BlockIsHeadLanguageAndFieldsInOrder) {
  const std::string language = test::MinimalLanguageIni();
  const test::FieldValues values = DistinctValues();
  const SfxSettings settings = SettingsOf(values);
  Bytes block;
  ASSERT_EQ(WriteSettingsBlock(language, settings, &block), SettingsWriteResult::Ok);
  EXPECT_EQ(block, test::SettingsBlockBytes(values, language));
  EXPECT_EQ(std::string(block.begin(), block.begin() + 6), "LB5SFX");
  EXPECT_EQ(block[10], 5);  // block version

  // Empty texts still take their four length bytes: 8 numbers and 9 lengths.
  ASSERT_EQ(WriteSettingsBlock("x", SfxSettings{}, &block), SettingsWriteResult::Ok);
  EXPECT_EQ(block.size(), 18u + 1u + 68u);
}

// No text leaves the writer longer than its cap, whether it was stored through
// SetSettingsText or by a length field set by hand.
TEST(SettingsBlockWriterTest, TextsAreKeptWithinTheirCaps) {
  SfxSettings settings{};
  ASSERT_EQ(SetSettingsText(settings, SettingsFieldId::InfoTitle, std::string(300, 't')), SettingsWriteResult::Ok);
  EXPECT_EQ(settings.infoTitleLength, 255u);
  EXPECT_EQ(std::strlen(settings.infoTitle), 255u);
  ASSERT_EQ(SetSettingsText(settings, SettingsFieldId::InfoText, std::string(5000, 'i')), SettingsWriteResult::Ok);
  EXPECT_EQ(settings.infoTextLength, 4095u);
  ASSERT_EQ(SetSettingsText(settings, SettingsFieldId::TargetFolder, "long folder"), SettingsWriteResult::Ok);
  ASSERT_EQ(SetSettingsText(settings, SettingsFieldId::TargetFolder, "short"), SettingsWriteResult::Ok);
  EXPECT_EQ(std::string(settings.targetFolder, 12), std::string("short\0\0\0\0\0\0\0", 12));
  EXPECT_EQ(SetSettingsText(settings, SettingsFieldId::Silent, "x"), SettingsWriteResult::NotATextField);
  settings.targetFolderLength = 271;  // a folder grown in place, as the reader's expansion does

  Bytes block;
  ASSERT_EQ(WriteSettingsBlock("x", settings, &block), SettingsWriteResult::Ok);
  test::FieldValues expected;
  expected.mode = 0;
  expected.infoTitle = std::string(255, 't');
  expected.infoText = std::string(4095, 'i');
  expected.targetFolder = std::string("short") + std::string(250, '\0');
  EXPECT_EQ(block, test::SettingsBlockBytes(expected, "x"));
}

TEST(SettingsBlockWriterTest, LanguageTextMustFitTheHead) {
  Bytes block;
  EXPECT_EQ(WriteSettingsBlock("", SfxSettings{}, &block), SettingsWriteResult::EmptyLanguage);
  EXPECT_EQ(WriteSettingsBlock(std::string(65536, 'l'), SfxSettings{}, &block), SettingsWriteResult::LanguageTooLong);
  ASSERT_EQ(WriteSettingsBlock(std::string(65535, 'l'), SfxSettings{}, &block), SettingsWriteResult::Ok);
  EXPECT_EQ(block[14] | block[15] << 8 | block[16] << 16 | block[17] << 24, 65535);
}

// Short stubs are padded to the search start; the block follows the stub, the
// archive the block. A package whose block the reader would not find first is
// refused.
TEST(SettingsBlockWriterTest, PackagePlacesTheBlockWhereTheReaderFindsIt) {
  Bytes block;
  ASSERT_EQ(WriteSettingsBlock("x", SfxSettings{}, &block), SettingsWriteResult::Ok);
  const Bytes archive = {'L', 'B', 'X', 0};

  struct Case {
    const char* name;
    Bytes stub;
    std::size_t blockAt;  // 0: refused
  };
  Bytes falseHead(kStart + 10, 'S');
  test::AppendHead(falseHead, test::HeadValues{.languageSize = 1});
  Bytes magicOnly(kStart + 10, 'S');
  test::AppendRaw(magicOnly, "LB5SFX and more");
  const Case cases[] = {
      {"short stub", Bytes(100, 'S'), kStart},
      {"stub of the search start", Bytes(kStart, 'S'), kStart},
      {"longer stub", Bytes(60000, 'S'), 60000},
      {"stub with the magic text in its data", magicOnly, magicOnly.size()},
      {"stub with a valid head of its own", falseHead, 0},
      {"block beyond the window", Bytes(kStart + 1048576 - 18, 'S'), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes package{9};
    const SettingsWriteResult result = BuildPackage(c.stub, block, archive, &package);
    if (c.blockAt == 0) {
      EXPECT_EQ(result, SettingsWriteResult::BlockOutOfReach);
      EXPECT_TRUE(package.empty());
      continue;
    }
    ASSERT_EQ(result, SettingsWriteResult::Ok);
    ASSERT_EQ(package.size(), c.blockAt + block.size() + archive.size());
    EXPECT_TRUE(std::equal(c.stub.begin(), c.stub.end(), package.begin()));
    EXPECT_TRUE(std::all_of(package.begin() + static_cast<std::ptrdiff_t>(c.stub.size()),
                            package.begin() + static_cast<std::ptrdiff_t>(c.blockAt),
                            [](std::uint8_t b) { return b == 0; }));
    EXPECT_TRUE(std::equal(block.begin(), block.end(), package.begin() + static_cast<std::ptrdiff_t>(c.blockAt)));
    EXPECT_TRUE(std::equal(archive.begin(), archive.end(), package.end() - 4));
  }
}

std::vector<StartupError> gShown;
void RecordShown(StartupError kind, const char* /*text*/) { gShown.push_back(kind); }

class SettingsBlockRoundTripTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(scratch_.Ok());
    gShown.clear();
    SetStartupErrorPresenter(&RecordShown);
    gSession = SfxSession{};
    gSettings = SfxSettings{};
  }
  void TearDown() override {
    SetStartupErrorPresenter(nullptr);
    FreeLanguageTable();
    gSession = SfxSession{};
    gSettings = SfxSettings{};
  }
  int ReadPackage(const SfxSettings& settings) {
    Bytes block;
    Bytes package;
    EXPECT_EQ(WriteSettingsBlock(test::MinimalLanguageIni(), settings, &block), SettingsWriteResult::Ok);
    EXPECT_EQ(BuildPackage(Bytes(1234, 'S'), block, Bytes{'A', 'R', 'C'}, &package), SettingsWriteResult::Ok);
    const std::string path = scratch_.Root() + "setup.exe";
    EXPECT_TRUE(test::WriteWholeFile(path, package));
    BoundedCopy(gSession.programPath, kPathSize, path.c_str());
    return ReadSettingsBlock();
  }
  test::ScratchTemp scratch_;
};

// What the writer stores the reader reads back, field for field.
TEST_F(SettingsBlockRoundTripTest, ReaderReadsBackEveryField) {
  const SfxSettings written = SettingsOf(DistinctValues());
  ASSERT_EQ(ReadPackage(written), 0);
  EXPECT_TRUE(gShown.empty());
  EXPECT_EQ(std::memcmp(&gSettings, &written, sizeof(SfxSettings)), 0);
  EXPECT_STREQ(LanguageText(73), "Text 73");
}

// A normal package: the reader splits the program's parameters off and fills in
// the program's folder.
TEST_F(SettingsBlockRoundTripTest, NormalModePackageIsPrepared) {
  SfxSettings settings{};
  settings.overwriteOption = 1;
  ASSERT_EQ(SetSettingsText(settings, SettingsFieldId::RunProgram, "bin\\setup.exe| /s /v"), SettingsWriteResult::Ok);
  ASSERT_EQ(ReadPackage(settings), 0);
  EXPECT_STREQ(gSettings.runProgram, "bin\\setup.exe");
  EXPECT_STREQ(gSession.runParameters, " /s /v");
  EXPECT_EQ(std::string(gSettings.targetFolder) + "\\", scratch_.Root());
  EXPECT_TRUE(gSession.noReplacePrompt);
  EXPECT_TRUE(gSession.autoCheck);
}

}  // namespace
}  // namespace lbx
