#include "tools/ConsoleCallbacks.h"

#include <cctype>

#include "platform/Console.h"
#include "platform/Terminal.h"
#include "startup/BoundedText.h"
#include "startup/LanguageTable.h"
#include "startup/PathHelpers.h"
#include "tools/ToolOutput.h"

namespace lbx {

namespace {

// Language texts of the terminal flow.
constexpr int kTextExtracting = 55;
constexpr int kTextTesting = 56;
constexpr int kTextSkipping = 57;
constexpr int kTextReplaceQuestion = 59;
constexpr int kTextFilePassword = 60;
constexpr int kTextArchivePassword = 61;
constexpr int kTextNextVolume = 62;

// Reads an answer; false at the end of the input and after an interrupt
// (which also ends the wait for one).
bool ReadAnswer(char* answer, std::uint32_t size, bool echo) {
  return platform::ReadTerminalLine(answer, size, echo) == platform::TerminalRead::Line;
}

std::int32_t ProvidePassword(bool* offered, int promptText, const char* name, char* reply) {
  if (platform::InterruptRequested()) return 0;
  ConsoleSession& session = Session();
  if (session.passwordGiven) {
    // -p is offered once; asked again means it was wrong, and the command
    // line has no second one to give.
    if (*offered) {
      session.passwordUnavailable = true;
      return 0;
    }
    *offered = true;
    BoundedCopy(reply, kPathSize, session.password.c_str());
    return 1;
  }
  if (!session.terminal) {
    session.passwordUnavailable = true;
    return 0;
  }
  PrintError(FormatLoaded(LanguageText(promptText), name) + " ");
  char typed[kPathSize];
  if (!ReadAnswer(typed, sizeof typed, false) || typed[0] == '\0') return 0;
  BoundedCopy(reply, kPathSize, typed);
  return 1;
}

std::int32_t OnFilePassword(std::uint32_t, const char*, char* reply, const char* fileName) {
  return ProvidePassword(&Session().filePasswordOffered, kTextFilePassword, fileName, reply);
}

std::int32_t OnArchivePassword(std::uint32_t, const char*, char* reply, const char* fileName) {
  return ProvidePassword(&Session().archivePasswordOffered, kTextArchivePassword, fileName, reply);
}

std::int32_t OnNextVolume(std::uint32_t, char* path, std::uint32_t, std::uint32_t disk, std::uint32_t) {
  if (platform::InterruptRequested()) return 0;
  ConsoleSession& session = Session();
  if (!session.terminal) {
    session.volumeMissing = true;
    session.missingVolume = path;
    return 0;
  }
  PrintError("lbx: " + std::string(path) + " not found\n");
  PrintError(FormatLoaded(LanguageText(kTextNextVolume), static_cast<unsigned>(disk)) + " ");
  char folder[kPathSize];
  if (!ReadAnswer(folder, sizeof folder, true) || folder[0] == '\0') return 0;
  BoundedCopy(path, kPathSize, folder);
  return 1;
}

std::int32_t OnReplaceQuery(std::uint32_t, const platform::FindData*, const platform::FindData*) {
  if (platform::InterruptRequested()) return kReplaceCancel;
  ConsoleSession& session = Session();
  if (session.yesToAll) return kReplaceOverwrite;
  // Answers come from standard input also when it is no terminal, so a script
  // can answer; its end answers "quit", never a silent overwrite.
  for (;;) {
    PrintError(FormatLoaded(LanguageText(kTextReplaceQuestion), session.currentTarget.c_str()) + " ");
    char answer[kPathSize];
    // (The reader has ended the line of the question.)
    if (!ReadAnswer(answer, sizeof answer, true)) return kReplaceCancel;
    switch (std::tolower(static_cast<unsigned char>(answer[0]))) {
      case 'y':
        return kReplaceOverwrite;
      case 'n':
        session.skipCurrent = true;
        return kReplaceSkip;
      case 'a':
        session.yesToAll = true;
        return kReplaceOverwrite;
      case 'q':
        return kReplaceCancel;
      default:
        break;
    }
  }
}

std::int32_t OnFileStart(std::uint32_t, const char*, const char* targetPath) {
  if (platform::InterruptRequested()) return 0;
  ConsoleSession& session = Session();
  session.currentTarget = targetPath;
  session.skipCurrent = false;
  return 1;
}

std::int32_t OnFileDone(std::uint32_t, const char* entryName, const char*, std::uint32_t, std::uint32_t,
                        std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t result) {
  ConsoleSession& session = Session();
  if (result != kResultOk) {
    ++session.failed;
  } else {
    ++session.processed;
  }
  if (session.printEntries && result == kResultOk) {
    if (session.skipCurrent) {
      PrintOut(AsLine(FormatLoaded(LanguageText(kTextSkipping), entryName)));
    } else {
      const int text = session.testing ? kTextTesting : kTextExtracting;
      PrintOut(AsLine(FormatLoaded(LanguageText(text), entryName, 100ul)));
    }
  }
  // (An interrupt stops the pass at the next file or progress report, after
  // this file has been finished with its times and attributes.)
  return 1;
}

// Reported while an entry is decoded: where an interrupt stops a long file.
std::int32_t OnProgress(std::uint32_t, std::uint32_t, std::uint32_t) {
  return platform::InterruptRequested() ? 0 : 1;
}

}  // namespace

ConsoleSession& Session() {
  static ConsoleSession session;
  return session;
}

ExtractCallbacks ConsoleCallbacks() {
  ExtractCallbacks callbacks{};
  callbacks.onFileStart.function = OnFileStart;
  callbacks.onFilePassword.function = OnFilePassword;
  callbacks.onArchivePassword.function = OnArchivePassword;
  callbacks.onReplaceQuery.function = OnReplaceQuery;
  callbacks.onNextVolume.function = OnNextVolume;
  callbacks.onFileDone.function = OnFileDone;
  callbacks.onProgress.function = OnProgress;
  return callbacks;
}

// Mode 6 announces the hashing of a signed volume: the archive carries a
// signature block, whatever the check then finds.
std::int32_t OnSignatureTotal(std::uint32_t, std::uint32_t, std::uint32_t, std::uint8_t mode) {
  if (mode == kTotalSignatureCheck) Session().signatureChecked = true;
  return 1;
}

ResultCode FinalResult(ResultCode passResult) {
  if (passResult == kResultCancelled && platform::InterruptRequested()) return kResultCancelled;
  const ConsoleSession& session = Session();
  if (passResult == kResultCancelled && session.volumeMissing) return kResultVolumeNeeded;
  if (passResult == kResultCancelled && session.passwordUnavailable) return kResultWrongPassword;
  return passResult;
}

}  // namespace lbx
