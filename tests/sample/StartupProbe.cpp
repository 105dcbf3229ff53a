// The stub's start-up on its own: finds the running program's settings block,
// loads its language table and settings, and prints what it read. The sample run
// appends a settings block to this program and starts it, on Linux and under Wine.
#include <cstdio>

#include "platform/System.h"
#include "platform/Text.h"
#include "startup/BoundedText.h"
#include "startup/LanguageTable.h"
#include "startup/SettingsBlock.h"
#include "startup/SfxSession.h"
#include "startup/SfxSettings.h"

namespace {

void PrintLine(const char* label, const char* value) {
  char line[4400];
  lbx::BoundedFormat(line, sizeof line, "  %-18s %s\n", label, value);
  lbx::platform::WriteStandardOutput(line);
}

}  // namespace

int main() {
  using namespace lbx;
  platform::GetModuleFileName(gSession.programPath, kPathSize);
  const int startup = ReadSettingsBlock();
  if (startup != 0) {
    char line[64];
    BoundedFormat(line, sizeof line, "start-up failed with kind %d\n", startup);
    platform::WriteStandardError(line);
    return startup;
  }
  char number[32];
  platform::WriteStandardOutput("start-up of the package succeeded:\n");
  PrintLine("program", gSession.programPath);
  PrintLine("caption (text 52)", LanguageText(52));
  PrintLine("target folder", gSettings.targetFolder);
  PrintLine("run program", gSettings.runProgram);
  PrintLine("run parameters", gSession.runParameters);
  PrintLine("information", gSettings.infoText);
  PrintLine("mode", gSettings.silent != 0 ? "silent" : "interactive");
  BoundedFormat(number, sizeof number, "%s", gSession.noReplacePrompt ? "yes" : "no");
  PrintLine("overwrite silently", number);
  return 0;
}
