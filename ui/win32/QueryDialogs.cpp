// The query dialogs on Windows: 5010 (valid signature), 5011 (entry
// password), 5012 (archive-directory password), 5013 (next volume) and 5014
// (confirm replace). Each is modal, owned by the main dialog (none in silent
// mode) and centred over it; its procedure only shows gQueryState and
// collects what the user typed back into it. What to ask and what to reply
// is decided by the callbacks (ui/QueryCallbacks.cpp).
#include "ui/QueryDialogs.h"
#include "ui/TextNumbers.h"

#include "platform/Dialog.h"
#include "startup/BoundedText.h"
#include "startup/LanguageTable.h"
#include "startup/SfxSession.h"
#include "ui/FileInfoText.h"
#include "ui/InsertFormat.h"
#include "ui/LanguageFormat.h"
#include "ui/QueryState.h"
#include "ui/win32/MainDialog.h"

namespace lbx {

namespace {

constexpr int kSignatureDialog = 5010;
constexpr int kFilePasswordDialog = 5011;
constexpr int kArchivePasswordDialog = 5012;
constexpr int kNextVolumeDialog = 5013;
constexpr int kReplaceDialog = 5014;

// Controls.
constexpr int kVolumeFolderField = 1121;
constexpr int kVolumePrompt = 1120;
constexpr int kSignatureTextControl = 1130;
constexpr int kPasswordPrompt = 1140;
constexpr int kPasswordLabel = 1141;
constexpr int kPasswordField = 1142;
constexpr int kReplaceQuestion = 1101;
constexpr int kExistingIcon = 1102;
constexpr int kExistingInfo = 1103;
constexpr int kNewIcon = 1104;
constexpr int kNewInfo = 1105;
constexpr int kReplaceExistingLabel = 1106;
constexpr int kWithThisOneLabel = 1107;
constexpr int kReplaceIcon = 1109;

// The password prompts are cut to this size.
constexpr std::uint32_t kPasswordPromptSize = 544;
// The replace dialog's icon, when the system's shell library has it.
constexpr const char* kShellLibrary = "SHELL32.DLL";
constexpr int kShellReplaceIcon = 146;

// The shell's icon for the existing file's type, shown by 5014 while it is open.
platform::IconHandle gFileTypeIcon;

// The low 16 bits of WM_COMMAND's first parameter: the control id.
int CommandId(std::uintptr_t wParam) { return static_cast<int>(wParam & 0xFFFF); }

// Serves the password and next-volume dialogs, whose buttons are just OK and Cancel. The replace
// and signature dialogs have other buttons or captions to fill and set their texts themselves.
void SetCommonTexts(platform::WindowHandle dialog, int caption) {
  platform::SetWindowText(dialog, LanguageText(caption));
  platform::SetDialogItemText(dialog, kButtonOk, LanguageText(kTextOkButton));
  platform::SetDialogItemText(dialog, kButtonCancel, LanguageText(kTextCancelButton));
}

// A dialog that cannot be shown at all refuses: its callback then stops the
// pass, where taking it for OK would hand the extractor an unasked answer
// (and for a volume ask again at once, for ever).
int Run(int templateId, platform::MessageProcedure procedure) {
  // The call blocks until the procedure has called EndDialog, whose second argument comes back as
  // the result. So a caller may read the answer from gQueryState as soon as Run returns.
  const std::intptr_t result = platform::DialogBox(gSession.instance, templateId, gSession.mainWindow, procedure);
  // A negative result is a failure to open, not a button: -1 becomes kButtonCancel, while the id
  // of a clicked button passes through unchanged.
  return result < 0 ? kButtonCancel : static_cast<int>(result);
}

// 5011 and 5012 differ in their prompt and in where the password goes.
struct PasswordQuestion {
  // Number of a language text that takes the name below as its insert.
  int promptText;
  const char* name;
  // Points into gQueryState and is written on OK, so the buffer must hold kPathSize bytes.
  char* remembered;
};

// Run hands the procedure no argument of its own, so the question travels through this variable.
// It must be set before Run, because the procedure reads it while the dialog opens and again on
// OK.
PasswordQuestion gPasswordQuestion;

// Shared by both password templates, which therefore need the same control ids for prompt, label
// and field. Returning 1 marks a message as handled; 0 leaves it to the system's default dialog
// handling.
std::intptr_t PasswordProcedure(platform::WindowHandle dialog, std::uint32_t message, std::uintptr_t wParam,
                                std::intptr_t /*lParam*/) {
  if (message == platform::kWmInitDialog) {
    SetCommonTexts(dialog, kTextPasswordCaption);
    platform::SetDialogItemText(dialog, kPasswordLabel, LanguageText(kTextPasswordLabel));
    char prompt[kPasswordPromptSize];
    FormatLanguageText(prompt, kPasswordPromptSize, gPasswordQuestion.promptText, gPasswordQuestion.name);
    platform::SetDialogItemText(dialog, kPasswordPrompt, prompt);
    CenterWindow(dialog, gSession.mainWindow);
    return 1;
  }
  if (message != platform::kWmCommand) return 0;
  // Only the control id counts here, not the notification code. Typing in the field sends, for
  // example, 0x03000476 (EN_CHANGE from control 1142); the mask leaves 1142, which matches no case
  // and returns 0.
  switch (CommandId(wParam)) {
    case kButtonOk:
      // Must come before EndDialog, while the field can still be read. The password is stored on
      // OK alone, so Cancel leaves the remembered one as it was.
      platform::GetDialogItemText(dialog, kPasswordField, gPasswordQuestion.remembered, kPathSize);
      platform::EndDialog(dialog, kButtonOk);
      return 1;
    case kButtonCancel:
      platform::EndDialog(dialog, kButtonCancel);
      return 1;
    default:
      return 0;
  }
}

// gQueryState.diskFolder goes both ways: it fills the field when the dialog opens and is
// overwritten with the field's text on OK. After Cancel it still holds the folder that was
// proposed.
std::intptr_t NextVolumeProcedure(platform::WindowHandle dialog, std::uint32_t message, std::uintptr_t wParam,
                                  std::intptr_t /*lParam*/) {
  if (message == platform::kWmInitDialog) {
    SetCommonTexts(dialog, kTextDiskCaption);
    platform::SetDialogItemText(dialog, kVolumePrompt, gQueryState.diskPrompt);
    platform::SetDialogItemText(dialog, kVolumeFolderField, gQueryState.diskFolder);
    CenterWindow(dialog, gSession.mainWindow);
    return 1;
  }
  if (message != platform::kWmCommand) return 0;
  switch (CommandId(wParam)) {
    case kButtonOk:
      platform::GetDialogItemText(dialog, kVolumeFolderField, gQueryState.diskFolder, kPathSize);
      platform::EndDialog(dialog, kButtonOk);
      return 1;
    case kButtonCancel:
      platform::EndDialog(dialog, kButtonCancel);
      return 1;
    default:
      return 0;
  }
}

// Reads the two size formats from gQueryState, so OnReplaceInit has to copy them there before the
// first call.
void FormatFileInfo(platform::WindowHandle dialog, int control, const platform::FindData& file) {
  char text[kFileInfoTextSize];
  FormatFileInfoText(file, gQueryState.bytesFormat, gQueryState.kbFormat, text, kFileInfoTextSize);
  platform::SetDialogItemText(dialog, control, text);
}

// The control only borrows the icon: the handle has to stay valid for as long as the dialog shows
// it, and freeing it remains the caller's task.
void SetIcon(platform::WindowHandle dialog, int control, platform::IconHandle icon) {
  platform::SendDialogItemMessage(dialog, control, platform::kStmSetIcon, reinterpret_cast<std::uintptr_t>(icon), 0);
}

void OnReplaceInit(platform::WindowHandle dialog) {
  platform::SetWindowText(dialog, LanguageText(kTextReplaceCaption));
  platform::SetDialogItemText(dialog, kButtonOk, LanguageText(kTextOkButton));
  platform::SetDialogItemText(dialog, kButtonNo, LanguageText(kTextNoButton));
  platform::SetDialogItemText(dialog, kButtonCancel, LanguageText(kTextCancelButton));
  platform::SetDialogItemText(dialog, kButtonYesToAll, LanguageText(kTextYesToAll));
  // Both formats are needed by the FormatFileInfo calls further down, so these copies cannot move
  // below them.
  BoundedCopy(gQueryState.bytesFormat, kPathSize, LanguageText(kTextSizeBytes));
  BoundedCopy(gQueryState.kbFormat, kPathSize, LanguageText(kTextSizeKb));

  // One lookup, by the existing file's name, supplies the picture for both the existing and the
  // new file. Without an icon the two controls stay as the template defines them.
  gFileTypeIcon = platform::GetFileTypeIcon(gQueryState.existingEntry.fileName);
  if (gFileTypeIcon != nullptr) {
    SetIcon(dialog, kExistingIcon, gFileTypeIcon);
    SetIcon(dialog, kNewIcon, gFileTypeIcon);
  }
  platform::SetDialogItemText(dialog, kReplaceExistingLabel, LanguageText(kTextReplaceExisting));
  platform::SetDialogItemText(dialog, kWithThisOneLabel, LanguageText(kTextWithThisOne));

  char format[kPathSize];
  BoundedCopy(format, kPathSize, LanguageText(kTextAlreadyContains));
  const Insert name{gQueryState.existingEntry.fileName, 0};
  char question[kFileInfoTextSize];
  // The count of 1 has to match the single Insert passed by address.
  FormatInserts(question, kFileInfoTextSize, format, &name, 1);
  platform::SetDialogItemText(dialog, kReplaceQuestion, question);

  FormatFileInfo(dialog, kExistingInfo, gQueryState.existingEntry);
  FormatFileInfo(dialog, kNewInfo, gQueryState.newEntry);

  platform::IconHandle replaceIcon = platform::LoadLibraryIcon(kShellLibrary, kShellReplaceIcon);
  if (replaceIcon != nullptr) SetIcon(dialog, kReplaceIcon, replaceIcon);
  CenterWindow(dialog, gSession.mainWindow);
}

// Collects nothing into gQueryState: the id of the clicked button is the whole answer, and Run
// returns it to the callback.
std::intptr_t ReplaceProcedure(platform::WindowHandle dialog, std::uint32_t message, std::uintptr_t wParam,
                               std::intptr_t /*lParam*/) {
  if (message == platform::kWmInitDialog) {
    OnReplaceInit(dialog);
    return 1;
  }
  if (message != platform::kWmCommand) return 0;
  const int id = CommandId(wParam);
  if (id == kButtonOk || id == kButtonCancel || id == kButtonNo || id == kButtonYesToAll) {
    platform::EndDialog(dialog, id);
    return 1;
  }
  return 0;
}

// Only OK gets a label here, but the cancel id closes the dialog as well; the caller receives
// whichever id arrived.
std::intptr_t SignatureProcedure(platform::WindowHandle dialog, std::uint32_t message, std::uintptr_t wParam,
                                 std::intptr_t /*lParam*/) {
  if (message == platform::kWmInitDialog) {
    platform::SetWindowText(dialog, LanguageText(kTextSignatureCaption));
    platform::SetDialogItemText(dialog, kButtonOk, LanguageText(kTextOkButton));
    platform::SetDialogItemText(dialog, kSignatureTextControl, gQueryState.signatureText);
    CenterWindow(dialog, gSession.mainWindow);
    return 1;
  }
  if (message != platform::kWmCommand) return 0;
  const int id = CommandId(wParam);
  if (id == kButtonOk || id == kButtonCancel) {
    platform::EndDialog(dialog, id);
    return 1;
  }
  return 0;
}

}  // namespace

// The caller fills gQueryState.promptFileName first. When the result is kButtonOk, the typed
// password is in rememberedFilePassword.
int RunFilePasswordDialog() {
  gPasswordQuestion = PasswordQuestion{kTextFilePassword, gQueryState.promptFileName,
                                       gQueryState.rememberedFilePassword};
  return Run(kFilePasswordDialog, PasswordProcedure);
}

// Same procedure as for an entry password; only the prompt, the name shown and the receiving
// buffer differ.
int RunArchivePasswordDialog() {
  gPasswordQuestion = PasswordQuestion{kTextArchivePassword, gQueryState.promptArchiveName,
                                       gQueryState.rememberedDirPassword};
  return Run(kArchivePasswordDialog, PasswordProcedure);
}

// Expects diskPrompt and diskFolder in gQueryState to be set beforehand, since both are shown at
// opening.
int RunNextVolumeDialog() { return Run(kNextVolumeDialog, NextVolumeProcedure); }

int RunReplaceDialog() {
  const int button = Run(kReplaceDialog, ReplaceProcedure);
  // Only after Run has returned, because two controls of the dialog display this icon until it
  // closes.
  platform::DestroyIcon(gFileTypeIcon);
  // OnReplaceInit assigns the handle only if the dialog opens. Without this reset, a later dialog
  // that fails to open would have the same icon destroyed a second time.
  gFileTypeIcon = nullptr;
  return button;
}

// Shows gQueryState.signatureText, which therefore has to be complete before the call.
int RunSignatureDialog() { return Run(kSignatureDialog, SignatureProcedure); }

// A window can always be answered; silent runs put their questions as before.
bool EndUnansweredQuestion(int /*captionText*/) { return false; }

}  // namespace lbx
