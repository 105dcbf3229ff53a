// Starting the packager's program after a successful extraction.
//
// Both variants open a file with the shell verb "open" and the run
// parameters, with the current directory set for the program and restored
// afterwards. They differ in what they open and where:
//   silent:      working directory = the target folder;
//                file = target folder + "\" + runProgram (the full path).
//   interactive: working directory = the folder part of folder + "\" + runProgram;
//                file = the file-name part of runProgram.
// So a program in a sub-folder starts in the target folder in silent mode and
// in its own folder in interactive mode.
#pragma once

#include "platform/MessageBox.h"
#include "startup/PathHelpers.h"
#include "startup/ResultCode.h"

namespace lbx {

struct ProgramStart {
  char workingDirectory[kPathSize];
  char file[kPathSize];
};

// Where and what the silent variant opens for targetFolder and runProgram.
void PlanSilentStart(const char* targetFolder, const char* runProgram, ProgramStart* out);
// Where and what the interactive variant opens for the folder extracted to.
void PlanInteractiveStart(const char* folder, const char* runProgram, ProgramStart* out);

// The silent variant for gSettings.targetFolder, owned by the desktop window.
// Sets gSession.lastResult to 28007 when the program cannot be started.
void StartProgramSilent();
// The interactive variant for the folder extracted to, owned by the main
// dialog. Sets gSession.lastResult to 28007 when the program cannot be started.
void StartProgramInteractive(const char* folder);

// Opens plan.file with the run parameters from plan.workingDirectory, saving
// the current directory before and restoring it afterwards: 0, or 28007.
ResultCode OpenPlannedProgram(const ProgramStart& plan, platform::WindowHandle owner);

}  // namespace lbx
