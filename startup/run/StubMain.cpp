// The stub's program entry. The self-extractor takes no command-line options:
// everything comes from the settings block appended to its own file.
#include "startup/run/SelfExtractor.h"

#ifdef _WIN32

// The GUI-subsystem entry, declared with plain types so that no system header
// is needed here; the C run-time calls it with the module instance.
extern "C" int WinMain(void* instance, void* /*previousInstance*/, char* /*commandLine*/, int /*showCommand*/) {
  return lbx::RunSelfExtractor(instance);
}

#else

int main() { return lbx::RunSelfExtractor(nullptr); }

#endif
