// The main dialog (resource 5001) on Windows. The procedure hands each message
// to one function: the opening shows the package's settings and posts the
// start-time steps, the buttons run their commands. The decisions themselves
// (folder choice, signature check, the pass) are the platform-free functions
// of ui/MainDialog.h and startup/run/.
//
// A pass runs inside the Extract handler. The progress callbacks pump the
// message queue meanwhile, so this procedure is entered again while the pass
// is on the stack: that is how Cancel works during an extraction, and why
// Extract, Help, Info about and the overwrite checkbox are disabled first.
#include "ui/TextNumbers.h"
#include "ui/win32/MainDialog.h"

#include "platform/Dialog.h"
#include "platform/Window.h"
#include "startup/BoundedText.h"
#include "startup/LanguageTable.h"
#include "startup/PathHelpers.h"
#include "startup/SfxSession.h"
#include "startup/SfxSettings.h"
#include "startup/run/ExtractionPass.h"
#include "startup/run/RunMessages.h"
#include "startup/run/StartProgram.h"
#include "ui/Dialogs.h"
#include "ui/LanguageFormat.h"
#include "ui/MainDialog.h"
#include "ui/WindowPlacement.h"
#include "ui/win32/ProgressBar.h"

namespace lbx {

namespace {

constexpr int kMainDialogTemplate = 5001;
constexpr int kProgramIcon = 101;

// Controls of dialog 5001.
constexpr int kExplanation = 1001;
constexpr int kFolderField = 1002;
constexpr int kOverwriteBox = 1003;
constexpr int kRunBox = 1004;
constexpr int kBrowseButton = 1005;
constexpr int kFolderLabel = 1006;
constexpr int kAboutButton = 1010;
constexpr int kProgressBar = 1050;
constexpr int kExtractButton = 1;
constexpr int kCancelButton = 2;
constexpr int kHelpButton = 9;

// Posted by the opening, so that the dialog is on the screen before they run.
constexpr std::uint32_t kShowInfoMessage = platform::kWmApp;
constexpr std::uint32_t kCheckSignature = platform::kWmApp + 1;

platform::WindowHandle Item(platform::WindowHandle dialog, int id) { return platform::GetDialogItem(dialog, id); }

void PostCancel(platform::WindowHandle dialog) {
  platform::PostMessage(dialog, platform::kWmCommand, kCancelButton, 0);
}

void SetTexts(platform::WindowHandle dialog) {
  const struct {
    int control;
    int text;
  } texts[] = {{kExtractButton, kTextExtract},      {kCancelButton, kTextCancelButton},
               {kAboutButton, kTextInfoAbout},      {kHelpButton, kTextHelpButton},
               {kBrowseButton, kTextBrowse},        {kFolderLabel, kTextFolderLabel},
               {kOverwriteBox, kTextOverwrite},     {kExplanation, kTextExplanation}};
  for (const auto& entry : texts) platform::SetDialogItemText(dialog, entry.control, LanguageText(entry.text));
}

std::intptr_t OnInitDialog(platform::WindowHandle dialog) {
  gSession.mainWindow = dialog;
  SetTexts(dialog);
  CenterWindow(dialog, nullptr);
  char caption[kPathSize];
  FormatLanguageText(caption, kPathSize, kTextCaption, FileNamePart(gSession.programPath));
  platform::SetWindowText(dialog, caption);

  platform::WindowHandle bar = Item(dialog, kProgressBar);
  AttachProgressBar(bar);
  platform::ShowWindow(bar, false);

  if (gSettings.targetFolder[0] != '\0') {
    ToLongPath(gSettings.targetFolder, kPathSize);
    platform::SetDialogItemText(dialog, kFolderField, gSettings.targetFolder);
  }
  if (gSettings.runProgram[0] != '\0') {
    char label[kPathSize];
    FormatLanguageText(label, kPathSize, kTextRunWhenDone, FileNamePart(gSettings.runProgram));
    platform::SetDialogItemText(dialog, kRunBox, label);
    platform::CheckDialogButton(dialog, kRunBox, true);
  } else {
    platform::ShowWindow(Item(dialog, kRunBox), false);
  }
  if (gSettings.overwriteOption != 0) {
    platform::CheckDialogButton(dialog, kOverwriteBox, true);
  } else {
    platform::ShowWindow(Item(dialog, kOverwriteBox), false);
  }
  platform::SendMessage(dialog, platform::kWmSetIcon, platform::kIconBig,
                        reinterpret_cast<std::intptr_t>(platform::LoadIcon(gSession.instance, kProgramIcon)));

  if (gSession.infoPending) {
    platform::PostMessage(dialog, kShowInfoMessage, 0, 0);
  } else if (gSession.autoCheck) {
    platform::PostMessage(dialog, kCheckSignature, 0, 0);
  }
  // The platform sets the initial focus (the folder field).
  return 1;
}

void OnShowInfoMessage(platform::WindowHandle dialog) {
  if (!ShowInfoMessage()) {
    PostCancel(dialog);
  } else if (gSession.autoCheck) {
    platform::PostMessage(dialog, kCheckSignature, 0, 0);
  }
}

void OnCheckSignature(platform::WindowHandle dialog) {
  if (RunSignatureCheck() != kResultOk) PostCancel(dialog);
}

void OnExtractClicked(platform::WindowHandle dialog) {
  if (RunSignatureCheck() != kResultOk) return;
  char field[kPathSize];
  platform::GetDialogItemText(dialog, kFolderField, field, kPathSize);
  char folder[kPathSize];
  ChooseExtractFolder(field, folder);
  if (gSettings.overwriteOption != 0) {
    gSession.noReplacePrompt = platform::IsDialogButtonChecked(dialog, kOverwriteBox);
  }
  // Cancel, the folder field, the browse button and the run checkbox stay enabled.
  const int disabled[] = {kExtractButton, kHelpButton, kAboutButton, kOverwriteBox};
  for (int id : disabled) platform::EnableWindow(Item(dialog, id), false);
  platform::ShowWindow(Item(dialog, kProgressBar), true);

  gSession.lastResult = RunExtractionPass(folder);
  // The checkbox is read now: it may have been cleared while the pass ran.
  const bool startProgram = gSettings.runProgram[0] != '\0' && platform::IsDialogButtonChecked(dialog, kRunBox);
  if (gSession.lastResult == kResultOk && startProgram) {
    platform::EnableWindow(Item(dialog, kRunBox), false);
    StartProgramInteractive(folder);
  }
}

void OnHelp(platform::WindowHandle dialog) {
  platform::MessageBox(dialog, LanguageText(kTextHelpText), LanguageText(kTextHelpCaption),
                       platform::kMbOk | platform::kMbIconInformation);
}

void OnInfoAbout(platform::WindowHandle dialog) {
  char text[kAboutTextSize];
  FormatAboutText(text, kAboutTextSize);
  platform::MessageBox(dialog, text, LanguageText(kTextInformation), platform::kMbOk | platform::kMbIconInformation);
}

void OnBrowse(platform::WindowHandle dialog) {
  // The browser opens at the package's folder, not at what was typed.
  char path[kPathSize];
  BoundedCopy(path, kPathSize, gSettings.targetFolder);
  RemoveTrailingBackslash(path);
  if (BrowseForFolder(dialog, path, LanguageText(kTextChooseFolder)) != 0) {
    platform::SetDialogItemText(dialog, kFolderField, path);
  }
}

// The command is compared whole, notification code included: only clicks
// (code 0) on the buttons are handled.
std::intptr_t OnCommand(platform::WindowHandle dialog, std::uintptr_t command) {
  switch (command) {
    case kExtractButton:
      OnExtractClicked(dialog);
      platform::EndDialog(dialog, kExtractButton);
      return 1;
    case kCancelButton:
      // During a pass the dialog closes once the pass has returned; every
      // callback stops it from now on.
      gSession.cancelRequested = true;
      platform::EndDialog(dialog, kCancelButton);
      return 1;
    case kHelpButton:
      OnHelp(dialog);
      return 1;
    case kAboutButton:
      OnInfoAbout(dialog);
      return 1;
    case kBrowseButton:
      OnBrowse(dialog);
      return 1;
    default:
      return 0;
  }
}

std::intptr_t MainDialogProcedure(platform::WindowHandle dialog, std::uint32_t message, std::uintptr_t wParam,
                                  std::intptr_t /*lParam*/) {
  switch (message) {
    case platform::kWmInitDialog:
      return OnInitDialog(dialog);
    case kShowInfoMessage:
      OnShowInfoMessage(dialog);
      return 1;
    case kCheckSignature:
      OnCheckSignature(dialog);
      return 1;
    case platform::kWmCommand:
      return OnCommand(dialog, wParam);
    default:
      return 0;
  }
}

}  // namespace

int RunMainDialog() {
  const auto result =
      static_cast<int>(platform::DialogBox(gSession.instance, kMainDialogTemplate, nullptr, MainDialogProcedure));
  // The window is gone; nothing may name it as an owner any more.
  gSession.mainWindow = nullptr;
  return result;
}

void CenterWindow(platform::WindowHandle window, platform::WindowHandle reference) {
  if (reference == nullptr) reference = platform::GetDesktopWindow();
  platform::PixelRect area{0, 0, 0, 0};
  platform::PixelRect own{0, 0, 0, 0};
  platform::GetWindowRect(reference, &area);
  platform::GetWindowRect(window, &own);
  const ScreenPoint place =
      CenteredPosition(ScreenRect{area.left, area.top, area.right, area.bottom},
                       ScreenRect{own.left, own.top, own.right, own.bottom}, platform::GetScreenWidth(),
                       platform::GetScreenHeight());
  platform::MoveWindowTo(window, place.x, place.y);
}

int BrowseForFolder(platform::WindowHandle owner, char* path, const char* title) {
  return platform::ShowFolderBrowser(owner, path, title) ? 1 : 0;
}

}  // namespace lbx
