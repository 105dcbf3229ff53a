// The stub's program entry. Everything a package does comes from the settings
// block appended to its own file; the command-line switches of an
// administrator (startup/run/Switches.h) are parsed here, before anything else
// of the self-extractor runs.
#include "platform/System.h"
#include "startup/run/SelfExtractor.h"
#include "startup/run/Switches.h"

#ifdef _WIN32

// The GUI-subsystem entry, declared with plain types so that no system header
// is needed here; the C run-time calls it with the module instance. The
// command line is read whole (the run-time's copy has the program name cut by
// rules of its own).
extern "C" int WinMain(void* instance, void* /*previousInstance*/, char* /*commandLine*/, int /*showCommand*/) {
  char self[lbx::kPathSize] = {};
  lbx::platform::GetModuleFileName(self, lbx::kPathSize - 1);
  lbx::ParseWindowsCommandLine(lbx::platform::CommandLine(), self, &lbx::gSwitches);
  return lbx::RunSelfExtractor(instance);
}

#else

int main(int argc, char** argv) {
  lbx::ParseSwitches(argc - 1, argv + 1, &lbx::gSwitches);
  return lbx::RunSelfExtractor(nullptr);
}

#endif
