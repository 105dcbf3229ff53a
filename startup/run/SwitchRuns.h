// The runs that command-line switches ask for instead of the two modes:
// reporting a switch the package does not know, the help text, and listing or
// testing the archive.
//
// Their texts go to standard output (help, list) or standard error (problems)
// when the package has them: on Linux always, on Windows when its starter
// redirected them. Otherwise a message box shows them, except for a problem in
// silent mode, which only ends the run.
#pragma once

namespace lbx {

// The message for gSwitches.problem and the help text; returns 8.
int ReportSwitchProblem();

// The help text; returns 0.
int ShowSwitchHelp();

// Lists the archive (-l), then tests it (-t) when asked and the list
// succeeded; nothing is written to disk. A failure shows its result message
// unless the run is silent; a test that passed shows the summary. Returns the
// exit code of the result.
int RunListOrTest();

}  // namespace lbx
