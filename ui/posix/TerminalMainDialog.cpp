// The main dialog on the Linux terminal. It runs the dialog's steps in the
// dialog's order with the same texts: the caption, the start-time steps (the
// information message, then the signature check), the folder field and the
// two checkboxes as questions, and the buttons as a choice; Extract then does
// what the Extract button does.
//
// Every question has the dialog's initial state as its default (the package's
// folder, both checkboxes checked), which an empty answer takes. Without a
// terminal the defaults answer at once, so the package extracts as if Extract
// had been pressed straight away; the end of the input counts as Cancel, and
// so does Ctrl+C, at a question or while the pass runs.
#include <cstdarg>

#include "platform/Console.h"
#include "platform/MessageBox.h"
#include "platform/Terminal.h"
#include "startup/BoundedText.h"
#include "startup/LanguageTable.h"
#include "startup/PathHelpers.h"
#include "startup/SfxSession.h"
#include "startup/SfxSettings.h"
#include "startup/run/ExtractionPass.h"
#include "startup/run/RunMessages.h"
#include "startup/run/StartProgram.h"
#include "ui/Dialogs.h"
#include "ui/MainDialog.h"
#include "ui/QueryDialogs.h"
#include "ui/TextNumbers.h"
#include "ui/posix/TerminalText.h"

namespace lbx {

namespace {

enum class Choice { Extract, Cancel };

// Texts 12 and 52 are formats from the package, not literals.
void FormatLoadedText(char* out, std::uint32_t size, const char* format, ...) {
  std::va_list args;
  va_start(args, format);
  BoundedFormatV(out, size, format, args);
  va_end(args);
}

// Closing with Cancel: from now on every callback replies with its stop value.
int Cancel() {
  gSession.cancelRequested = true;
  return 2;
}

// Asks for the folder; an empty answer keeps field. False on Cancel (the end
// of the input, Ctrl+C).
bool AskFolder(char* field) {
  char label[kPathSize];
  LabelText(kTextFolderLabel, label, sizeof label);
  WriteTerminalText(label);
  char shown[kPathSize];
  ShownPath(field, shown, sizeof shown);
  WriteTerminalText(" [");
  WriteTerminalText(shown);
  WriteTerminalText("] ");
  if (!platform::StandardInputIsTerminal()) {
    WriteTerminalText("\n");
    return true;
  }
  char typed[kPathSize];
  if (!ReadAnswer(typed, sizeof typed, true)) return false;
  if (typed[0] != '\0') {
    TypedPath(typed);
    BoundedCopy(field, kPathSize, typed);
  }
  return true;
}

void ShowHelp() {
  platform::MessageBox(nullptr, LanguageText(kTextHelpText), LanguageText(kTextHelpCaption),
                       platform::kMbOk | platform::kMbIconInformation);
}

void ShowAbout() {
  char text[kAboutTextSize];
  FormatAboutText(text, kAboutTextSize);
  platform::MessageBox(nullptr, text, LanguageText(kTextInformation), platform::kMbOk | platform::kMbIconInformation);
}

// The four buttons; Help and Info about show their box and ask again.
Choice AskButtons() {
  const int buttons[] = {kTextExtract, kTextCancelButton, kTextInfoAbout, kTextHelpButton};
  for (;;) {
    for (int i = 0; i < 4; ++i) {
      char label[kPathSize];
      LabelText(buttons[i], label, sizeof label);
      char line[kPathSize + 16];
      BoundedFormat(line, sizeof line, "%s%d = %s", i == 0 ? "" : ", ", i + 1, label);
      WriteTerminalText(line);
    }
    WriteTerminalText(" [1] ");
    if (!platform::StandardInputIsTerminal()) {
      WriteTerminalText("\n");
      return Choice::Extract;
    }
    char answer[kPathSize];
    if (!ReadAnswer(answer, sizeof answer, true)) return Choice::Cancel;
    if (answer[0] == '\0' || (answer[0] == '1' && answer[1] == '\0')) return Choice::Extract;
    if (answer[1] != '\0') continue;
    if (answer[0] == '2') return Choice::Cancel;
    if (answer[0] == '3') ShowAbout();
    if (answer[0] == '4') ShowHelp();
  }
}

// What the Extract button does, with the field and checkbox states.
void Extract(const char* field, bool overwrite, bool runWhenDone) {
  if (RunSignatureCheck() != kResultOk) return;
  char folder[kPathSize];
  ChooseExtractFolder(field, folder);
  if (gSettings.overwriteOption != 0) gSession.noReplacePrompt = overwrite;
  gSession.lastResult = RunExtractionPass(folder);
  EndProgressLine();
  if (gSession.lastResult == kResultOk && gSettings.runProgram[0] != '\0' && runWhenDone) {
    StartProgramInteractive(folder);
  }
}

}  // namespace

int RunMainDialog() {
  gSession.mainWindow = nullptr;
  // Ctrl+C is the Cancel button from now on: before Extract it closes the
  // dialog, during the pass it stops the pass (the progress line notices it).
  platform::CatchInterrupt();
  char caption[kPathSize];
  FormatLoadedText(caption, kPathSize, LanguageText(kTextCaption), FileNamePart(gSession.programPath));
  WriteTerminalText(caption);
  WriteTerminalText("\n");
  if (gSettings.targetFolder[0] != '\0') ToLongPath(gSettings.targetFolder, kPathSize);

  // The start-time steps: the information message first, then the check.
  const bool infoAsks = gSettings.infoKind == 1 || gSettings.infoKind == 2;
  if (gSession.infoPending && infoAsks && EndUnansweredQuestion(kTextInformation)) return Cancel();
  if (gSession.infoPending && !ShowInfoMessage()) return Cancel();
  if (gSession.autoCheck && RunSignatureCheck() != kResultOk) return Cancel();

  WriteTerminalText(LanguageText(kTextExplanation));
  WriteTerminalText("\n");
  char field[kPathSize];
  BoundedCopy(field, kPathSize, gSettings.targetFolder);
  if (!AskFolder(field)) return Cancel();

  bool overwrite = false;
  if (gSettings.overwriteOption != 0) {
    char label[kPathSize];
    LabelText(kTextOverwrite, label, sizeof label);
    if (!AskCheckbox(label, &overwrite)) return Cancel();
  }
  bool runWhenDone = false;
  if (gSettings.runProgram[0] != '\0') {
    char format[kPathSize];
    LabelText(kTextRunWhenDone, format, sizeof format);
    char label[kPathSize];
    FormatLoadedText(label, kPathSize, format, FileNamePart(gSettings.runProgram));
    if (!AskCheckbox(label, &runWhenDone)) return Cancel();
  }

  // Ctrl+C during a message box question counts once that box has been answered.
  if (AskButtons() == Choice::Cancel || platform::InterruptRequested()) return Cancel();
  Extract(field, overwrite, runWhenDone);
  return 1;
}

}  // namespace lbx
