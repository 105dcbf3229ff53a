// The self-extractor's entry: it finds its own program file, has the settings
// block read, runs silent or interactive mode and ends with the exit code of
// the last result.
#pragma once

namespace lbx {

// Returns the process exit code: a start-up error's kind (-2, -1, 5 or 7),
// else the code of the last result (0 for success). instance is the program's
// module instance on Windows, null on Linux.
int RunSelfExtractor(void* instance);

// After the settings block: the run that the command-line switches (gSwitches,
// parsed by the program's entry) and the settings choose. Without switches,
// silent or interactive mode as the settings say.
int RunChosenMode();

// Extracts into the target folder without the main dialog and starts the
// packager's program after a successful extraction. Shows no message of its
// own; the query callbacks still ask, without an owner.
int RunSilentMode();

// Runs the main dialog, then reports: the result message for a failure, no
// summary when a program is to be run, the summary of the extracted entries
// otherwise.
int RunInteractiveMode();

}  // namespace lbx
