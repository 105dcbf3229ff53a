#include "startup/run/SelfExtractor.h"

#include <cstring>

#include "platform/System.h"
#include "platform/Terminal.h"
#include "startup/ExitCodes.h"
#include "startup/SettingsBlock.h"
#include "startup/SfxSession.h"
#include "startup/SfxSettings.h"
#include "startup/run/ExtractionPass.h"
#include "startup/run/RunMessages.h"
#include "startup/run/StartProgram.h"
#include "startup/run/SwitchRuns.h"
#include "startup/run/Switches.h"
#include "ui/Dialogs.h"
#include "ui/MainDialog.h"

namespace lbx {

int RunSelfExtractor(void* instance) {
  std::memset(gSession.programPath, 0, sizeof gSession.programPath);
  gSession.instance = instance;
  platform::GetModuleFileName(gSession.programPath, kPathSize);
  // A path longer than the buffer comes back cut; terminate it in any case.
  gSession.programPath[kPathSize - 1] = '\0';

  // The reader has shown its message already; its kind is the exit code.
  const int startup = ReadSettingsBlock();
  if (startup != 0) return startup;

  return RunChosenMode();
}

int RunChosenMode() {
  // A mistyped switch never starts an extraction the administrator did not ask for.
  if (gSwitches.problem != SwitchProblem::None) return ReportSwitchProblem();
  if (gSwitches.help) return ShowSwitchHelp();
  // A package the packager made interactive checks its signature before it
  // extracts; made silent by a switch, it still does, and a broken signature
  // then ends the run, as nobody is there to accept it.
  const bool checkSignature = gSwitches.silent && gSettings.silent == 0;
  ApplySwitches(gSwitches);
  if (gSwitches.list || gSwitches.test) return RunListOrTest();
  if (gSettings.silent == 0) return RunInteractiveMode();
  if (checkSignature) {
    gSession.lastResult = CheckSignatureQuietly();
    if (gSession.lastResult != kResultOk) return static_cast<int>(ResultToExitCode(gSession.lastResult));
  }
  return RunSilentMode();
}

int RunSilentMode() {
#ifndef _WIN32
  // Ctrl+C or a request to terminate cancels the pass, as the dialog's Cancel
  // would (the terminal's progress line takes it over), instead of ending the
  // process in the middle of a file. A Windows package has no console.
  platform::CatchInterrupt();
#endif
  gSession.lastResult = RunExtractionPass(gSettings.targetFolder);
  if (gSession.lastResult == kResultOk && gSettings.runProgram[0] != '\0') StartProgramSilent();
  return static_cast<int>(ResultToExitCode(gSession.lastResult));
}

int RunInteractiveMode() {
  RunMainDialog();
  if (gSession.lastResult != kResultOk) return ShowResultMessage();
  // With a program to run there is no summary, whether or not it was started.
  if (gSettings.runProgram[0] != '\0') return 0;
  if (gSession.fileCount <= 0) return 0;
  ShowSummaryMessage();
  return 0;
}

}  // namespace lbx
