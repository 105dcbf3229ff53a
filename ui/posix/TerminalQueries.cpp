// The query dialogs on the Linux terminal: the same language texts as the
// Windows dialogs, written to standard error, with the answer read from
// standard input.
//
// Without a terminal nobody can answer. A password or a volume folder then
// counts as cancelled: accepting the empty field, as the dialog's default
// button would, makes the extractor ask again at once, for ever. The replace
// question takes its default button (replace), so an unattended run goes on as
// it would after Enter.
#include <cstdarg>

#include "platform/Console.h"
#include "platform/DateText.h"
#include "platform/Time.h"
#include "startup/BoundedText.h"
#include "startup/LanguageTable.h"
#include "ui/InsertFormat.h"
#include "ui/QueryDialogs.h"
#include "ui/QueryState.h"
#include "ui/posix/TerminalText.h"

namespace lbx {

namespace {

constexpr int kTextOkButton = 0;
constexpr int kTextNoButton = 2;
constexpr int kTextCancelButton = 3;
constexpr int kTextReplaceCaption = 16;
constexpr int kTextAlreadyContains = 17;
constexpr int kTextReplaceExisting = 18;
constexpr int kTextWithThisOne = 19;
constexpr int kTextSizeBytes = 20;
constexpr int kTextSizeKb = 21;
constexpr int kTextYesToAll = 22;
constexpr int kTextPasswordCaption = 23;
constexpr int kTextFilePassword = 24;
constexpr int kTextArchivePassword = 25;
constexpr int kTextPasswordLabel = 26;
constexpr int kTextDiskCaption = 27;
constexpr int kTextSignatureCaption = 53;

// The password prompts are cut to this size, as the dialog's static text is.
constexpr std::uint32_t kPasswordPromptSize = 544;
// The file texts of the replace question are cut to this size.
constexpr std::uint32_t kFileTextSize = 260;

// The typed line, or false at the end of the input.
bool ReadLine(char* out, std::uint32_t size, bool echo) {
  return platform::ReadStandardInputLine(out, size, echo);
}

// "Password: " after the prompt, then the line without echo into remembered.
int AskPassword(const char* prompt, char* remembered) {
  if (!platform::StandardInputIsTerminal()) return kButtonCancel;
  WriteCaptionLine(kTextPasswordCaption);
  WriteTerminalText(prompt);
  WriteTerminalText("\n");
  char label[kPathSize];
  LabelText(kTextPasswordLabel, label, sizeof label);
  WriteTerminalText(label);
  WriteTerminalText(": ");
  char typed[kPathSize];
  if (!ReadLine(typed, sizeof typed, false)) return kButtonCancel;
  BoundedCopy(remembered, kPathSize, typed);
  return kButtonOk;
}

// The password prompts are printf-style formats from the package, not literals.
void FormatLoadedText(char* out, std::uint32_t size, const char* format, ...) {
  std::va_list args;
  va_start(args, format);
  BoundedFormatV(out, size, format, args);
  va_end(args);
}

// The size and last-modified text of one file.
void FileInfoText(const platform::FindData& file, char* out, std::uint32_t size) {
  platform::FileTime local{};
  platform::SystemTime time{};
  char date[100] = "";
  char clock[100] = "";
  if (platform::FileTimeToLocalFileTime(&file.lastWriteTime, &local) &&
      platform::FileTimeToSystemTime(&local, &time)) {
    platform::FormatLongDate(time, date, sizeof date);
    platform::FormatTimeOfDay(time, false, clock, sizeof clock);
  }
  const std::uint64_t bytes = static_cast<std::uint64_t>(file.fileSizeHigh) << 32 | file.fileSizeLow;
  const SizeDisplay display = SizeDisplayFor(bytes);
  const Insert inserts[3] = {{date, 0}, {clock, 0}, {nullptr, display.number}};
  FormatInserts(out, size, display.inKb ? gQueryState.kbFormat : gQueryState.bytesFormat, inserts, 3);
}

}  // namespace

int RunFilePasswordDialog() {
  char prompt[kPasswordPromptSize];
  FormatLoadedText(prompt, sizeof prompt, LanguageText(kTextFilePassword), gQueryState.promptFileName);
  return AskPassword(prompt, gQueryState.rememberedFilePassword);
}

int RunArchivePasswordDialog() {
  char prompt[kPasswordPromptSize];
  FormatLoadedText(prompt, sizeof prompt, LanguageText(kTextArchivePassword), gQueryState.promptArchiveName);
  return AskPassword(prompt, gQueryState.rememberedDirPassword);
}

int RunNextVolumeDialog() {
  if (!platform::StandardInputIsTerminal()) return kButtonCancel;
  WriteCaptionLine(kTextDiskCaption);
  WriteTerminalText(gQueryState.diskPrompt);
  WriteTerminalText("\n[");
  WriteTerminalText(gQueryState.diskFolder);
  WriteTerminalText("]: ");
  char typed[kPathSize];
  if (!ReadLine(typed, sizeof typed, true)) return kButtonCancel;
  // An empty answer keeps the folder shown, as OK on the unchanged field does.
  if (typed[0] != '\0') BoundedCopy(gQueryState.diskFolder, kPathSize, typed);
  return kButtonOk;
}

int RunReplaceDialog() {
  BoundedCopy(gQueryState.bytesFormat, kPathSize, LanguageText(kTextSizeBytes));
  BoundedCopy(gQueryState.kbFormat, kPathSize, LanguageText(kTextSizeKb));

  char text[kFileTextSize];
  const Insert name{gQueryState.existingEntry.fileName, 0};
  char format[kPathSize];
  BoundedCopy(format, kPathSize, LanguageText(kTextAlreadyContains));
  WriteCaptionLine(kTextReplaceCaption);
  FormatInserts(text, sizeof text, format, &name, 1);
  WriteTerminalText(text);
  WriteTerminalText("\n\n");
  WriteTerminalText(LanguageText(kTextReplaceExisting));
  WriteTerminalText("\n  ");
  FileInfoText(gQueryState.existingEntry, text, sizeof text);
  WriteTerminalText(text);
  WriteTerminalText("\n");
  WriteTerminalText(LanguageText(kTextWithThisOne));
  WriteTerminalText("\n  ");
  FileInfoText(gQueryState.newEntry, text, sizeof text);
  WriteTerminalText(text);
  WriteTerminalText("\n");

  // The buttons in the dialog's order, the first one the default.
  const struct {
    int text;
    int button;
  } choices[] = {{kTextOkButton, kButtonOk}, {kTextYesToAll, kButtonYesToAll}, {kTextNoButton, kButtonNo},
                 {kTextCancelButton, kButtonCancel}};
  if (!platform::StandardInputIsTerminal()) return kButtonOk;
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
    if (!ReadLine(answer, sizeof answer, true)) return kButtonCancel;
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
