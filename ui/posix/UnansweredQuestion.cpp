// A question on the terminal that nobody can answer. Started without
// arguments, a package keeps the unattended behaviour it always had (the
// defaults answer, a password counts as cancelled). Started with switches, it
// was started by someone who meant to answer from the command line: a
// question the switches left open ends the run with a message that says what
// was asked, instead of taking the end of the input for an answer.
#include "platform/Console.h"
#include "startup/SfxSession.h"
#include "startup/SfxSettings.h"
#include "startup/run/Switches.h"
#include "ui/QueryDialogs.h"
#include "ui/posix/TerminalText.h"

namespace lbx {

bool EndUnansweredQuestion(int captionText) {
  if (!gSwitches.given || gSettings.silent != 0 || platform::StandardInputIsTerminal()) return false;
  char caption[kPathSize];
  LabelText(captionText, caption, sizeof caption);
  WriteTerminalText("\n");
  WriteTerminalText(caption);
  WriteTerminalText(
      ": this question needs an answer, and standard input is no terminal. Start the package at a terminal, "
      "or answer with its switches (-s silent, -y replace, -p password; -h lists them).\n");
  gSession.cancelRequested = true;
  gSession.lastResult = kResultCancelled;
  return true;
}

}  // namespace lbx
