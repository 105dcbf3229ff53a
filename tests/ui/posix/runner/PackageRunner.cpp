// The Linux stub's run for a package named on the command line instead of
// the stub's own file: start-up, then silent or interactive mode, then the
// exit code. A sanitizer build's stub is too large to carry a package (the
// archive must begin within the first 256 KiB), so its terminal tests run
// their packages, made with a stand-in stub, through this program.
//
//   ui_package_runner PACKAGE
#include "platform/Text.h"
#include "startup/PathHelpers.h"
#include "startup/SettingsBlock.h"
#include "startup/SfxSession.h"
#include "startup/SfxSettings.h"
#include "startup/run/SelfExtractor.h"

int main(int argc, char** argv) {
  using namespace lbx;
  if (argc != 2) return 2;
  // As the platform names the program's own file: ANSI, with backslashes.
  platform::NativeToAnsi(argv[1], gSession.programPath, kPathSize);
  SlashesToBackslashes(gSession.programPath);
  const int startup = ReadSettingsBlock();
  if (startup != 0) return startup;
  return gSettings.silent != 0 ? RunSilentMode() : RunInteractiveMode();
}
