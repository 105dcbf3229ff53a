// The Linux stub's run for a package named on the command line instead of
// the stub's own file, with the package's switches after its name: start-up,
// then the run the switches and settings choose, then the exit code. A
// sanitizer build's stub is too large to carry a package (the archive must
// begin within the first 256 KiB), so its terminal tests run their packages,
// made with a stand-in stub, through this program.
//
//   ui_package_runner PACKAGE [SWITCHES...]
#include "platform/Text.h"
#include "startup/PathHelpers.h"
#include "startup/SettingsBlock.h"
#include "startup/SfxSession.h"
#include "startup/SfxSettings.h"
#include "startup/run/SelfExtractor.h"
#include "startup/run/Switches.h"

int main(int argc, char** argv) {
  using namespace lbx;
  if (argc < 2) return 2;
  ParseSwitches(argc - 2, argv + 2, &gSwitches);
  // As the platform names the program's own file: ANSI, with backslashes.
  platform::NativeToAnsi(argv[1], gSession.programPath, kPathSize);
  SlashesToBackslashes(gSession.programPath);
  const int startup = ReadSettingsBlock();
  if (startup != 0) return startup;
  return RunChosenMode();
}
