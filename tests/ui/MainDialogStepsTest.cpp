// The main dialog's steps that do not need a window: the folder Extract
// extracts into, and the signature check's listing pass and its rules.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>

#include "UiTestSupport.h"
#include "packer/ArchiveWriter.h"
#include "platform/MessageBox.h"
#include "startup/run/RunMessages.h"
#include "ui/MainDialog.h"

namespace lbx {
namespace {

using uitest::ScratchFolder;
using uitest::UiTest;

class MainDialogSteps : public UiTest {
 protected:
  // A plain archive with one stored file: unsigned, like every package today.
  std::string WriteArchive(const std::string& name) {
    const std::string path = scratch / name;
    ArchiveWriter writer;
    EXPECT_EQ(writer.Create(path, ArchiveWriterOptions{}), kResultOk);
    FileEntry entry;
    entry.header.name = "readme.txt";
    const std::uint8_t data[] = {'h', 'i'};
    EXPECT_EQ(writer.AddStoredFile(entry, data), kResultOk);
    EXPECT_EQ(writer.Finish(), kResultOk);
    return path;
  }

  ScratchFolder scratch;
};

// The packager's information box: its kind picks buttons and icon; a kind
// above 2 is a plain OK box, which the user can only accept.
TEST(InformationBox, KindPicksButtonsAndIcon) {
  const struct {
    std::uint32_t kind;
    std::uint32_t type;
  } cases[] = {
      {0, platform::kMbOk | platform::kMbIconInformation},
      {1, platform::kMbYesNo | platform::kMbIconQuestion},
      {2, platform::kMbOkCancel | platform::kMbIconInformation},
      {3, platform::kMbOk},
      {0xFFFFFFFFu, platform::kMbOk},
  };
  for (const auto& c : cases) EXPECT_EQ(InfoMessageType(c.kind), c.type) << c.kind;
}

TEST_F(MainDialogSteps, AnEmptyFieldExtractsNextToTheProgram) {
  std::strcpy(gSession.programPath, "C:\\downloads\\setup.exe");
  char folder[kPathSize];
  ChooseExtractFolder("", folder);
  EXPECT_STREQ(folder, "C:\\downloads\\");
  EXPECT_STREQ(gSettings.targetFolder, "C:\\downloads\\");
  // Typed text is taken as it stands: a folder macro is not expanded here.
  ChooseExtractFolder("%Temp%\\setup", folder);
  EXPECT_STREQ(folder, "%Temp%\\setup");
  EXPECT_STREQ(gSettings.targetFolder, "%Temp%\\setup");
}

TEST_F(MainDialogSteps, AnUnsignedArchiveIsCheckedAgainEveryTime) {
  const std::string path = WriteArchive("plain.lbx");
  std::strcpy(gSession.programPath, path.c_str());
  gSession.lastResult = kResultCancelled;
  EXPECT_EQ(RunSignatureCheck(), kResultOk);
  EXPECT_EQ(gSession.lastResult, kResultOk);
  EXPECT_FALSE(gSession.signatureChecked);
  // Opening succeeded, so a directory password would be known from now on.
  EXPECT_TRUE(gSession.dirPasswordKnown);
  EXPECT_EQ(RunSignatureCheck(), kResultOk);
  EXPECT_FALSE(gSession.signatureChecked);
}

TEST_F(MainDialogSteps, AFailedCheckLeavesItsResultForTheEntry) {
  // A program file that is no archive, and one that does not exist.
  const std::string notArchive = scratch / "other.exe";
  std::ofstream(notArchive, std::ios::binary) << "MZ this is not an archive";
  std::strcpy(gSession.programPath, notArchive.c_str());
  EXPECT_EQ(RunSignatureCheck(), kResultNoMainHeader);
  EXPECT_EQ(gSession.lastResult, kResultNoMainHeader);
  EXPECT_FALSE(gSession.dirPasswordKnown);

  std::strcpy(gSession.programPath, (scratch / "missing.exe").c_str());
  EXPECT_EQ(RunSignatureCheck(), kResultFileAccess);
  EXPECT_EQ(gSession.lastResult, kResultFileAccess);
}

TEST_F(MainDialogSteps, AShownSignatureIsNotCheckedAgain) {
  gSession.signatureChecked = true;
  gSession.lastResult = kResultOk;
  std::strcpy(gSession.programPath, (scratch / "missing.exe").c_str());
  EXPECT_EQ(RunSignatureCheck(), kResultOk);
  EXPECT_EQ(gSession.lastResult, kResultOk);
}

}  // namespace
}  // namespace lbx
