// The rules of the query callbacks: when a password is asked, how a typed
// volume folder is completed, what each replace button replies, how sizes are
// shown, and what the callbacks reply without asking (after Cancel, with a
// remembered password, with the replace prompt switched off).
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "UiTestSupport.h"
#include "archive/ArchiveRecords.h"
#include "ui/Dialogs.h"
#include "ui/QueryState.h"

namespace lbx {
namespace {

using uitest::UiTest;

TEST(QueryRules, FilePasswordIsAskedWhenNoneIsRememberedOrTheRememberedOneFailed) {
  const struct {
    const char* remembered;
    const char* previous;
    bool asks;
  } cases[] = {
      {"", "", true},                  // nothing typed yet
      {"", "tried", true},
      {"secret", "", false},           // a password that worked serves the next entry
      {"secret", "other", false},
      {"secret", "secret", true},      // the extractor asks again only after a failure
      {"secret", "Secret", false},     // the same bytes, not the same letters
      {"secret", "secret2", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FilePasswordNeedsPrompt(c.remembered, c.previous), c.asks) << c.remembered << " / " << c.previous;
  }
}

TEST(QueryRules, TypedVolumeFolderIsCompleted) {
  const struct {
    const char* typed;
    const char* suggested;
    const char* result;
  } cases[] = {
      {"D", "C:\\setup\\", "D:\\"},             // a drive letter becomes its root
      {"D:", "C:\\setup\\", "D:\\"},            // a bare drive too
      {"", "C:\\setup\\", "C:\\setup\\"},       // a cleared field gives the suggestion back
      {"C:\\setup\\", "C:\\setup\\", "C:\\setup\\"},  // unchanged, trailing backslash kept
      {"c:\\SETUP\\", "C:\\setup\\", "c:\\SETUP\\"},  // the same but for case: as typed
      {"E:\\disk2", "C:\\setup\\", "E:\\disk2"},
      {"ab", "C:\\setup\\", "ab\\"},            // any two characters get the backslash
      {"", "C:", "C:\\"},                       // the suggestion itself completed
  };
  for (const auto& c : cases) {
    char typed[kPathSize];
    std::strcpy(typed, c.typed);
    CompleteDiskFolder(typed, c.suggested);
    EXPECT_STREQ(typed, c.result) << '"' << c.typed << "\" for " << c.suggested;
  }
}

TEST(QueryRules, ReplaceButtonsGiveTheirReplies) {
  const struct {
    int button;
    std::int32_t reply;
    bool noMorePrompts;
  } cases[] = {
      {kButtonOk, kReplaceOverwrite, false},
      {kButtonNo, kReplaceSkip, false},
      {kButtonCancel, kReplaceCancel, false},
      {kButtonYesToAll, kReplaceOverwrite, true},
  };
  for (const auto& c : cases) {
    bool noReplacePrompt = false;
    EXPECT_EQ(ReplaceReplyForButton(c.button, &noReplacePrompt), c.reply) << c.button;
    EXPECT_EQ(noReplacePrompt, c.noMorePrompts) << c.button;
  }
  // Yes to All never clears the switch again, and the other buttons leave it.
  bool noReplacePrompt = true;
  EXPECT_EQ(ReplaceReplyForButton(kButtonNo, &noReplacePrompt), kReplaceSkip);
  EXPECT_TRUE(noReplacePrompt);
}

TEST(QueryRules, SizesFrom1024BytesOnAreWholeKilobytes) {
  const struct {
    std::uint64_t size;
    bool inKb;
    std::int32_t number;
  } cases[] = {
      {0, false, 0},       {1023, false, 1023}, {1024, true, 1},
      {1535, true, 1},     {2047, true, 1},     {2048, true, 2},
      {std::uint64_t{5} << 32, true, 5 << 22},
  };
  for (const auto& c : cases) {
    const SizeDisplay shown = SizeDisplayFor(c.size);
    EXPECT_EQ(shown.inKb, c.inKb) << c.size;
    EXPECT_EQ(shown.number, c.number) << c.size;
  }
}

class QueryCallbacks : public UiTest {};

TEST_F(QueryCallbacks, AfterCancelEveryCallbackStopsWithoutTouchingAnything) {
  gSession.cancelRequested = true;
  std::strcpy(gQueryState.rememberedFilePassword, "secret");
  std::strcpy(gQueryState.rememberedDirPassword, "secret");
  gSession.dirPasswordKnown = true;
  gSession.noReplacePrompt = true;

  char reply[kPathSize] = "untouched";
  EXPECT_EQ(OnFilePassword(0, "", reply, "a.txt"), 0);
  EXPECT_EQ(OnArchivePassword(0, "", reply, "pkg.exe"), 0);
  EXPECT_STREQ(reply, "untouched");
  platform::FindData existing{};
  platform::FindData entry{};
  EXPECT_EQ(OnReplaceQuery(0, &existing, &entry), kReplaceCancel);
  char path[kPathSize] = "C:\\setup\\pkg.001";
  EXPECT_EQ(OnNextVolume(0, path, 0, 2, 2), 0);
  EXPECT_STREQ(path, "C:\\setup\\pkg.001");
  EXPECT_EQ(OnFileStart(0, "\\dir\\a.txt", "C:\\out\\dir\\a.txt"), 0);
  EXPECT_EQ(OnProgress(0, 50, 4096), 0);
  EXPECT_EQ(gSession.fileCount, 0);
  EXPECT_STREQ(gSession.currentName, "");
}

TEST_F(QueryCallbacks, AWorkingFilePasswordIsRepliedWithoutAsking) {
  std::strcpy(gQueryState.rememberedFilePassword, "secret");
  char reply[kPathSize] = "";
  // The extractor has not tried it yet for this entry, or tried another.
  EXPECT_EQ(OnFilePassword(0, "", reply, "a.txt"), 1);
  EXPECT_STREQ(reply, "secret");
  EXPECT_EQ(OnFilePassword(0, "older", reply, "b.txt"), 1);
  EXPECT_STREQ(reply, "secret");
}

TEST_F(QueryCallbacks, PasswordsReachTheExtractorCutTo249Characters) {
  const std::string typed(271, 'p');
  std::strcpy(gQueryState.rememberedFilePassword, typed.c_str());
  std::strcpy(gQueryState.rememberedDirPassword, typed.c_str());
  gSession.dirPasswordKnown = true;
  char reply[kPathSize];
  std::memset(reply, 'x', sizeof reply);
  EXPECT_EQ(OnFilePassword(0, "", reply, "a.txt"), 1);
  EXPECT_EQ(std::string(reply), typed.substr(0, 249));
  std::memset(reply, 'x', sizeof reply);
  EXPECT_EQ(OnArchivePassword(0, "ignored", reply, "pkg.exe"), 1);
  EXPECT_EQ(std::string(reply), typed.substr(0, 249));
}

TEST_F(QueryCallbacks, ReplaceWithThePromptSwitchedOffOverwrites) {
  gSession.noReplacePrompt = true;
  platform::FindData existing{};
  platform::FindData entry{};
  std::strcpy(existing.fileName, "a.txt");
  EXPECT_EQ(OnReplaceQuery(0, &existing, &entry), kReplaceOverwrite);
  // Nothing was handed to a dialog.
  EXPECT_STREQ(gQueryState.existingEntry.fileName, "");
}

TEST_F(QueryCallbacks, FileStartCountsAndKeepsTheNamePart) {
  EXPECT_EQ(OnFileStart(0, "\\docs\\notes.txt", "C:\\out\\docs\\notes.txt"), 1);
  EXPECT_STREQ(gSession.currentName, "notes.txt");
  EXPECT_EQ(OnFileStart(0, "\\readme.txt", "C:\\out\\readme.txt"), 1);
  EXPECT_EQ(gSession.fileCount, 2);
  EXPECT_STREQ(gSession.currentName, "readme.txt");
  // Without a main window the progress goes nowhere, and the pass goes on.
  EXPECT_EQ(OnProgress(0, 100, 10), 1);
}

}  // namespace
}  // namespace lbx
