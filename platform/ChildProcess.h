// Running another program and waiting for it, with a bound on the wait: how
// the tests run packages, so that a package that hangs (a message box nobody
// can close) fails its test instead of stopping the run.
#pragma once

#include <cstdint>

namespace lbx::platform {

struct ChildOutcome {
  bool started;            // the program could be started
  bool finished;           // it ended within the wait (else it was ended)
  std::uint32_t exitCode;  // its exit code as the parent sees it, when finished
};

// Runs program (a path) with count arguments, each passed as one argument (on
// Windows written into the command line by the rules a program splits it by),
// from directory (null: the current one), with standard input empty and
// standard output and standard error written to outputFile (null: inherited).
// Waits at most timeoutMs milliseconds; a program still running then is ended.
ChildOutcome RunChildProcess(const char* program, const char* const* arguments, int count, const char* directory,
                             const char* outputFile, std::uint32_t timeoutMs);

}  // namespace lbx::platform
