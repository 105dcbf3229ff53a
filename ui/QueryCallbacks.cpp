// The four query callbacks: they decide from the run state and gQueryState
// whether to ask, run the platform's dialog, and turn its button into the
// extractor's reply. Once the user has cancelled, each replies with its stop
// value without showing anything.
#include "archive/ArchiveRecords.h"
#include "platform/Window.h"
#include "startup/BoundedText.h"
#include "startup/SfxSession.h"
#include "startup/run/Switches.h"
#include "ui/Dialogs.h"
#include "ui/LanguageFormat.h"
#include "ui/QueryDialogs.h"
#include "ui/QueryState.h"
#include "ui/TextNumbers.h"

namespace lbx {

namespace {

}  // namespace

std::int32_t OnFilePassword(std::uint32_t /*user*/, const char* previous, char* reply, const char* fileName) {
  if (gSession.cancelRequested) return 0;
  if (FilePasswordNeedsPrompt(gQueryState.rememberedFilePassword, previous)) {
    gQueryState.rememberedFilePassword[0] = '\0';
    CopyFileNamePart(fileName, gQueryState.promptFileName, kPathSize);
    if (RunFilePasswordDialog() == kButtonCancel) return 0;
  }
  BoundedCopy(reply, kPasswordReplySize, gQueryState.rememberedFilePassword);
  return 1;
}

std::int32_t OnArchivePassword(std::uint32_t /*user*/, const char* previous, char* reply,
                               const char* archiveName) {
  if (gSession.cancelRequested) return 0;
  if (!gSession.dirPasswordKnown) {
    gQueryState.rememberedDirPassword[0] = '\0';
    // The password of the command line is tried first; when it proves wrong
    // (it was the one just tried), the question comes as usual.
    if (gSwitches.passwordGiven && (previous == nullptr || previous[0] == '\0')) {
      BoundedCopy(gQueryState.rememberedDirPassword, kPathSize, gSwitches.password);
    } else {
      CopyFileNamePart(archiveName, gQueryState.promptArchiveName, kPathSize);
      if (RunArchivePasswordDialog() == kButtonCancel) return 0;
    }
  }
  BoundedCopy(reply, kPasswordReplySize, gQueryState.rememberedDirPassword);
  return 1;
}

std::int32_t OnReplaceQuery(std::uint32_t /*user*/, const platform::FindData* existing,
                            const platform::FindData* entry) {
  if (gSession.cancelRequested) return kReplaceCancel;
  if (gSession.noReplacePrompt) return kReplaceOverwrite;
  gQueryState.existingEntry = *existing;
  gQueryState.newEntry = *entry;
  return ReplaceReplyForButton(RunReplaceDialog(), &gSession.noReplacePrompt);
}

std::int32_t OnNextVolume(std::uint32_t /*user*/, char* path, std::uint32_t /*zero*/, std::uint32_t disk,
                          std::uint32_t /*diskAgain*/) {
  if (gSession.cancelRequested) return 0;
  platform::PumpMessages();
  CopyDirectoryPart(path, gQueryState.diskFolder, kPathSize);
  char oldFolder[kPathSize];
  BoundedCopy(oldFolder, kPathSize, gQueryState.diskFolder);
  gQueryState.diskNumber = disk;
  FormatLanguageText(gQueryState.diskPrompt, kPromptTextSize, kTextDiskPrompt, static_cast<unsigned>(disk),
                     oldFolder);
  if (RunNextVolumeDialog() == kButtonCancel) return 0;
  CompleteDiskFolder(gQueryState.diskFolder, oldFolder);
  BoundedCopy(path, kPathSize, gQueryState.diskFolder);
  return 1;
}

}  // namespace lbx
