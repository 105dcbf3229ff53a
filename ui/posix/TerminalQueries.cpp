// The query dialogs on the Linux terminal: the same language texts as the
// Windows dialogs, written to standard error, with the answer read from
// standard input.
//
// Without a terminal nobody can answer. A password or a volume folder then
// counts as cancelled: accepting the empty field, as the dialog's default
// button would, makes the extractor ask again at once, for ever. The replace
// question takes its default button (replace), so an unattended run goes on as
// it would after Enter. At a terminal the end of the input and Ctrl+C answer
// Cancel.
#include "platform/Console.h"
#include "startup/BoundedText.h"
#include "startup/LanguageTable.h"
#include "ui/FileInfoText.h"
#include "ui/InsertFormat.h"
#include "ui/LanguageFormat.h"
#include "ui/QueryDialogs.h"
#include "ui/QueryState.h"
#include "ui/TextNumbers.h"
#include "ui/posix/TerminalText.h"

namespace lbx {

namespace {

// The password prompts are cut to this size, as the dialog's static text is.
constexpr std::uint32_t kPasswordPromptSize = 544;

// "Password: " after the prompt, then the line without echo into remembered.
int AskPassword(const char* prompt, char* remembered) {
  if (!platform::StandardInputIsTerminal()) {
    EndUnansweredQuestion(kTextPasswordCaption);
    return kButtonCancel;
  }
  WriteCaptionLine(kTextPasswordCaption);
  WriteTerminalText(prompt);
  WriteTerminalText("\n");
  char label[kPathSize];
  LabelText(kTextPasswordLabel, label, sizeof label);
  WriteTerminalText(label);
  WriteTerminalText(": ");
  char typed[kPathSize];
  if (!ReadAnswer(typed, sizeof typed, false)) return kButtonCancel;
  BoundedCopy(remembered, kPathSize, typed);
  return kButtonOk;
}

}  // namespace

int RunFilePasswordDialog() {
  char prompt[kPasswordPromptSize];
  FormatLanguageText(prompt, sizeof prompt, kTextFilePassword, gQueryState.promptFileName);
  return AskPassword(prompt, gQueryState.rememberedFilePassword);
}

int RunArchivePasswordDialog() {
  char prompt[kPasswordPromptSize];
  FormatLanguageText(prompt, sizeof prompt, kTextArchivePassword, gQueryState.promptArchiveName);
  return AskPassword(prompt, gQueryState.rememberedDirPassword);
}

int RunNextVolumeDialog() {
  if (!platform::StandardInputIsTerminal()) {
    EndUnansweredQuestion(kTextDiskCaption);
    return kButtonCancel;
  }
  WriteCaptionLine(kTextDiskCaption);
  // The prompt again, with the folder as Linux shows it.
  char shown[kPathSize];
  ShownPath(gQueryState.diskFolder, shown, sizeof shown);
  char prompt[kPromptTextSize];
  FormatLanguageText(prompt, sizeof prompt, kTextDiskPrompt, static_cast<unsigned>(gQueryState.diskNumber), shown);
  WriteTerminalText(prompt);
  WriteTerminalText("\n[");
  WriteTerminalText(shown);
  WriteTerminalText("]: ");
  char typed[kPathSize];
  if (!ReadAnswer(typed, sizeof typed, true)) return kButtonCancel;
  // An empty answer keeps the folder shown, as OK on the unchanged field does.
  if (typed[0] != '\0') {
    TypedPath(typed);
    BoundedCopy(gQueryState.diskFolder, kPathSize, typed);
  }
  return kButtonOk;
}

int RunReplaceDialog() {
  BoundedCopy(gQueryState.bytesFormat, kPathSize, LanguageText(kTextSizeBytes));
  BoundedCopy(gQueryState.kbFormat, kPathSize, LanguageText(kTextSizeKb));

  char text[kFileInfoTextSize];
  const Insert name{gQueryState.existingEntry.fileName, 0};
  char format[kPathSize];
  BoundedCopy(format, kPathSize, LanguageText(kTextAlreadyContains));
  WriteCaptionLine(kTextReplaceCaption);
  FormatInserts(text, sizeof text, format, &name, 1);
  WriteTerminalText(text);
  WriteTerminalText("\n\n");
  WriteTerminalText(LanguageText(kTextReplaceExisting));
  WriteTerminalText("\n  ");
  FormatFileInfoText(gQueryState.existingEntry, gQueryState.bytesFormat, gQueryState.kbFormat, text, sizeof text);
  WriteTerminalText(text);
  WriteTerminalText("\n");
  WriteTerminalText(LanguageText(kTextWithThisOne));
  WriteTerminalText("\n  ");
  FormatFileInfoText(gQueryState.newEntry, gQueryState.bytesFormat, gQueryState.kbFormat, text, sizeof text);
  WriteTerminalText(text);
  WriteTerminalText("\n");

  // The buttons in the dialog's order, the first one the default.
  const struct {
    int text;
    int button;
  } choices[] = {{kTextOkButton, kButtonOk}, {kTextYesToAll, kButtonYesToAll}, {kTextNoButton, kButtonNo},
                 {kTextCancelButton, kButtonCancel}};
  if (!platform::StandardInputIsTerminal()) return EndUnansweredQuestion(kTextReplaceCaption) ? kButtonCancel : kButtonOk;
  for (;;) {
    for (int i = 0; i < 4; ++i) {
      char label[kPathSize];
      LabelText(choices[i].text, label, sizeof label);
      char line[kPathSize + 16];
      BoundedFormat(line, sizeof line, "%s%d = %s", i == 0 ? "" : ", ", i + 1, label);
      WriteTerminalText(line);
    }
    WriteTerminalText(" [1]: ");
    char answer[kPathSize];
    if (!ReadAnswer(answer, sizeof answer, true)) return kButtonCancel;
    if (answer[0] == '\0') return kButtonOk;
    if (answer[0] >= '1' && answer[0] <= '4' && answer[1] == '\0') return choices[answer[0] - '1'].button;
  }
}

int RunSignatureDialog() {
  WriteCaptionLine(kTextSignatureCaption);
  WriteTerminalText(gQueryState.signatureText);
  WriteTerminalText("\n");
  return kButtonOk;
}

}  // namespace lbx
