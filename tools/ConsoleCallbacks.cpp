#include "tools/ConsoleCallbacks.h"

#include <cctype>

#include "archive/Masks.h"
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

std::deque<ConsoleSession>* gFurtherSessions = nullptr;

ConsoleSession& SessionOf(std::uint32_t user) {
  if (user == 0 || gFurtherSessions == nullptr || user > gFurtherSessions->size()) return Session();
  return (*gFurtherSessions)[user - 1];
}

bool Stopped(const ConsoleSession& session) {
  return platform::InterruptRequested() || (session.stop != nullptr && session.stop->load());
}

void Print(ConsoleSession& session, const std::string& text) {
  if (session.output != nullptr) {
    session.output->append(text);
  } else {
    PrintOut(text);
  }
}

// Reads an answer; false at the end of the input and after an interrupt
// (which also ends the wait for one).
bool ReadAnswer(char* answer, std::uint32_t size, bool echo) {
  return platform::ReadTerminalLine(answer, size, echo) == platform::TerminalRead::Line;
}

std::int32_t ProvidePassword(ConsoleSession& session, bool* offered, int promptText, const char* name,
                             char* reply) {
  if (Stopped(session)) return 0;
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

std::int32_t OnFilePassword(std::uint32_t user, const char*, char* reply, const char* fileName) {
  ConsoleSession& session = SessionOf(user);
  return ProvidePassword(session, &session.filePasswordOffered, kTextFilePassword, fileName, reply);
}

std::int32_t OnArchivePassword(std::uint32_t user, const char*, char* reply, const char* fileName) {
  ConsoleSession& session = SessionOf(user);
  return ProvidePassword(session, &session.archivePasswordOffered, kTextArchivePassword, fileName, reply);
}

std::int32_t OnNextVolume(std::uint32_t user, char* path, std::uint32_t, std::uint32_t disk, std::uint32_t) {
  ConsoleSession& session = SessionOf(user);
  if (Stopped(session)) return 0;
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

std::int32_t OnReplaceQuery(std::uint32_t user, const platform::FindData*, const platform::FindData*) {
  ConsoleSession& session = SessionOf(user);
  if (Stopped(session)) return kReplaceCancel;
  if (session.yesToAll) return kReplaceOverwrite;
  // A session that may not ask (a target that came into being while the
  // extraction ran) replaces nothing.
  if (!session.mayAsk) return kReplaceCancel;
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

std::int32_t OnFileStart(std::uint32_t user, const char*, const char* targetPath) {
  ConsoleSession& session = SessionOf(user);
  if (Stopped(session)) return 0;
  session.currentTarget = targetPath;
  session.skipCurrent = false;
  return 1;
}

std::int32_t OnFileDone(std::uint32_t user, const char* entryName, const char* targetPath, std::uint32_t,
                        std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t result) {
  ConsoleSession& session = SessionOf(user);
  if (session.masks != nullptr) {
    char name[kPathSize];
    BoundedCopy(name, kPathSize, entryName);
    EntryRecord entry{};
    entry.name = name;
    if (IsSelected(entry, session.masks, session.excludes, nullptr) == 0) return 1;
  }
  if (result == kResultOk && session.written != nullptr && !session.skipCurrent && !session.testing) {
    session.written->push_back(targetPath);
  }
  if (result != kResultOk) {
    ++session.failed;
  } else {
    ++session.processed;
  }
  if (session.printEntries && result == kResultOk) {
    if (session.skipCurrent) {
      Print(session, AsLine(FormatLoaded(LanguageText(kTextSkipping), entryName)));
    } else {
      const int text = session.testing ? kTextTesting : kTextExtracting;
      Print(session, AsLine(FormatLoaded(LanguageText(text), entryName, 100ul)));
    }
  }
  // (An interrupt stops the pass at the next file or progress report, after
  // this file has been finished with its times and attributes.)
  return 1;
}

// Reported while an entry is decoded: where an interrupt stops a long file.
std::int32_t OnProgress(std::uint32_t user, std::uint32_t, std::uint32_t) { return Stopped(SessionOf(user)) ? 0 : 1; }

}  // namespace

ConsoleSession& Session() {
  // Created on the first call and kept until the program ends; nothing here resets it between
  // passes.
  static ConsoleSession session;
  return session;
}

void SetFurtherSessions(std::deque<ConsoleSession>* sessions) { gFurtherSessions = sessions; }

ExtractCallbacks ConsoleCallbacks(std::uint32_t user) {
  ExtractCallbacks callbacks{};
  callbacks.onFileStart = {OnFileStart, user};
  callbacks.onFilePassword = {OnFilePassword, user};
  callbacks.onArchivePassword = {OnArchivePassword, user};
  callbacks.onReplaceQuery = {OnReplaceQuery, user};
  callbacks.onNextVolume = {OnNextVolume, user};
  callbacks.onFileDone = {OnFileDone, user};
  callbacks.onProgress = {OnProgress, user};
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
