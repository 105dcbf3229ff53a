#include "startup/run/StartProgram.h"

#include "platform/Process.h"
#include "platform/System.h"
#include "platform/Window.h"
#include "startup/BoundedText.h"
#include "startup/SfxSession.h"
#include "startup/SfxSettings.h"

namespace lbx {

void PlanSilentStart(const char* targetFolder, const char* runProgram, ProgramStart* out) {
  BoundedCopy(out->workingDirectory, kPathSize, targetFolder);
  RemoveTrailingBackslash(out->workingDirectory);
  BoundedCopy(out->file, kPathSize, out->workingDirectory);
  AddTrailingBackslash(out->file);
  BoundedAppend(out->file, kPathSize, runProgram);
}

void PlanInteractiveStart(const char* folder, const char* runProgram, ProgramStart* out) {
  char path[kPathSize];
  BoundedCopy(path, kPathSize, folder);
  AddTrailingBackslash(path);
  BoundedAppend(path, kPathSize, runProgram);
  CopyDirectoryPart(path, out->workingDirectory, kPathSize);
  RemoveTrailingBackslash(out->workingDirectory);
  BoundedCopy(out->file, kPathSize, FileNamePart(runProgram));
}

ResultCode OpenPlannedProgram(const ProgramStart& plan, platform::WindowHandle owner) {
  char saved[kPathSize] = {};
  const std::uint32_t savedLength = platform::GetCurrentDirectory(kPathSize, saved);
  const bool haveSaved = savedLength != 0 && savedLength < kPathSize;

  ResultCode result = kResultOk;
  // The interactive variant opens a bare file name, which the shell looks up
  // from the working directory (and beyond it along the search path). Without
  // that directory it would start whatever else answers to the name, so a
  // directory that cannot be entered is a program that cannot be started.
  const bool entered = plan.workingDirectory[0] == '\0' || platform::SetCurrentDirectory(plan.workingDirectory);
  if (!entered ||
      platform::ShellOpen(owner, plan.file, gSession.runParameters, platform::kShowNormal) <=
          platform::kShellSuccessAbove) {
    result = kResultRunFailed;
  }

  if (haveSaved) platform::SetCurrentDirectory(saved);
  return result;
}

void StartProgramSilent() {
  ProgramStart plan;
  PlanSilentStart(gSettings.targetFolder, gSettings.runProgram, &plan);
  if (OpenPlannedProgram(plan, platform::GetDesktopWindow()) != kResultOk) gSession.lastResult = kResultRunFailed;
}

void StartProgramInteractive(const char* folder) {
  ProgramStart plan;
  PlanInteractiveStart(folder, gSettings.runProgram, &plan);
  if (OpenPlannedProgram(plan, gSession.mainWindow) != kResultOk) gSession.lastResult = kResultRunFailed;
}

}  // namespace lbx
