// Running a program and waiting for it on Linux: fork and exec, a bounded wait
// by polling, SIGKILL when the time is up.
#include "platform/ChildProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <string>
#include <vector>

#include "platform/Text.h"
#include "platform/posix/NativePath.h"

namespace lbx::platform {

namespace {

// Follows the shell convention of 128 plus the signal number, so a child ended by SIGKILL (9)
// gives 137.
std::uint32_t ExitCodeOf(int status) {
  if (WIFEXITED(status)) return static_cast<std::uint32_t>(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) return 128u + static_cast<std::uint32_t>(WTERMSIG(status));
  return 0xFFFFFFFFu;
}

}  // namespace

// Paths and arguments are converted before the fork, so a bad path returns before a child exists
// and the child allocates no memory.
ChildOutcome RunChildProcess(const char* program, const char* const* arguments, int count, const char* directory,
                             const char* outputFile, std::uint32_t timeoutMs) {
  ChildOutcome outcome{false, false, 0};
  const posix::NativePath nativeProgram(program);
  if (!nativeProgram.ok) return outcome;
  std::vector<std::vector<char>> texts;
  for (int i = 0; i < count; ++i) {
    std::vector<char> native(posix::kNativePathSize);
    AnsiToNative(arguments[i], native.data(), static_cast<std::uint32_t>(native.size()));
    texts.push_back(native);
  }
  std::string programText = nativeProgram.c_str();
  // Borrows the buffers of programText and texts, which must stay unchanged until the fork; execv
  // needs the closing null.
  std::vector<char*> argv;
  argv.push_back(programText.data());
  for (std::vector<char>& text : texts) argv.push_back(text.data());
  argv.push_back(nullptr);
  const posix::NativePath nativeDirectory(directory != nullptr ? directory : ".");
  const posix::NativePath nativeOutput(outputFile != nullptr ? outputFile : ".");
  if (!nativeDirectory.ok || !nativeOutput.ok) return outcome;

  int report[2];
  // Carries errno back when the start fails. O_CLOEXEC closes the child's write end on a
  // successful execv, so the parent then reads end of file.
  if (::pipe2(report, O_CLOEXEC) != 0) return outcome;
  const pid_t child = ::fork();
  if (child < 0) {
    ::close(report[0]);
    ::close(report[1]);
    return outcome;
  }
  if (child == 0) {
    const int input = ::open("/dev/null", O_RDONLY);
    if (input >= 0) ::dup2(input, STDIN_FILENO);
    if (outputFile != nullptr) {
      const int output = ::open(nativeOutput.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (output >= 0) {
        ::dup2(output, STDOUT_FILENO);
        ::dup2(output, STDERR_FILENO);
      }
    }
    // A failed chdir skips execv, and its errno is reported in the same way.
    if (directory == nullptr || ::chdir(nativeDirectory.c_str()) == 0) ::execv(argv[0], argv.data());
    const int error = errno;
    (void)!::write(report[1], &error, sizeof error);
    ::_exit(127);
  }
  ::close(report[1]);
  int error = 0;
  ssize_t got;
  // Blocks until the child execs or reports; end of file can arrive only because the parent closed
  // its own write end first.
  do {
    got = ::read(report[0], &error, sizeof error);
  } while (got < 0 && errno == EINTR);
  ::close(report[0]);
  outcome.started = got != static_cast<ssize_t>(sizeof error);

  // Polls, because a plain wait has no time limit.
  const timespec pause{0, 10 * 1000 * 1000};
  std::uint32_t waited = 0;
  int status = 0;
  for (;;) {
    const pid_t done = ::waitpid(child, &status, WNOHANG);
    if (done == child) {
      outcome.finished = true;
      outcome.exitCode = ExitCodeOf(status);
      break;
    }
    if (done < 0 && errno != EINTR) break;
    // Counts pauses only: a limit of 25 passes at 0, 10 and 20 and kills at 30, while 0 polls once
    // and then kills.
    if (waited >= timeoutMs) {
      ::kill(child, SIGKILL);
      // Reaps the killed child so that no zombie remains; finished stays false.
      while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
      }
      break;
    }
    ::nanosleep(&pause, nullptr);
    waited += 10;
  }
  // After a failed exec the child still exits with 127, which must not pass for the program's own
  // result.
  if (!outcome.started) outcome.finished = false;
  return outcome;
}

}  // namespace lbx::platform
