// Runs a program on a pseudo-terminal of its own, as a person at a terminal
// would: the test waits for texts to appear, types lines and Ctrl+C, and
// takes the exit code. Every wait is bounded, so a question that never comes
// fails the test instead of hanging it. Also: the same program run without a
// terminal (standard input /dev/null), and lbx itself, to build packages.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <termios.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

namespace lbx::uitest {

inline constexpr std::chrono::seconds kTerminalWait{30};

// Runs program with arguments in folder; an exec failure exits with 127.
[[noreturn]] inline void ExecIn(const std::string& folder, const std::vector<std::string>& command) {
  if (::chdir(folder.c_str()) != 0) ::_exit(127);
  std::vector<char*> argv;
  for (const std::string& argument : command) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  ::execv(argv[0], argv.data());
  ::_exit(127);
}

// Waits for pid until the deadline; kills it when it is still running then.
inline int WaitForExit(pid_t pid, std::chrono::steady_clock::time_point deadline) {
  int status = 0;
  while (::waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      ADD_FAILURE() << "the program did not end";
      return -1;
    }
    ::usleep(10000);
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

struct PlainRun {
  int exitCode = -1;
  std::string output;  // standard output and standard error together
};

// In the child: standard input from input, standard output and error into
// the pipe, then the command.
[[noreturn]] inline void ExecWithOutputTo(int input, const int pipeEnds[2], const std::string& folder,
                                          const std::vector<std::string>& command) {
  ::dup2(input, STDIN_FILENO);
  ::dup2(pipeEnds[1], STDOUT_FILENO);
  ::dup2(pipeEnds[1], STDERR_FILENO);
  ::close(pipeEnds[0]);
  ExecIn(folder, command);
}

// Reads the pipe's end into output until the program closes it or the
// deadline passes; then closes it and takes the exit code.
inline int CollectOutput(int readEnd, pid_t pid, std::chrono::steady_clock::time_point deadline,
                         std::string* output) {
  char buffer[4096];
  for (;;) {
    pollfd ready{readEnd, POLLIN, 0};
    if (::poll(&ready, 1, 100) > 0) {
      const ssize_t got = ::read(readEnd, buffer, sizeof buffer);
      if (got <= 0) break;
      output->append(buffer, static_cast<std::size_t>(got));
    }
    if (std::chrono::steady_clock::now() > deadline) break;
  }
  ::close(readEnd);
  return WaitForExit(pid, deadline);
}

// command in folder without a terminal: standard input /dev/null, or a pipe
// that holds input (a few lines) and then ends; the output through a pipe.
inline PlainRun RunWithoutTerminal(const std::string& folder, const std::vector<std::string>& command,
                                   const char* input = nullptr) {
  PlainRun run;
  int pipeEnds[2];
  int inputEnds[2];
  if (::pipe(pipeEnds) != 0 || ::pipe(inputEnds) != 0) return run;
  if (input != nullptr && ::write(inputEnds[1], input, std::strlen(input)) < 0) return run;
  ::close(inputEnds[1]);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ExecWithOutputTo(input != nullptr ? inputEnds[0] : ::open("/dev/null", O_RDONLY), pipeEnds, folder, command);
  }
  ::close(pipeEnds[1]);
  ::close(inputEnds[0]);
  const auto deadline = std::chrono::steady_clock::now() + kTerminalWait;
  run.exitCode = CollectOutput(pipeEnds[0], pid, deadline, &run.output);
  return run;
}

// command in folder without a terminal, as RunWithoutTerminal; as soon as
// watched exists (a file the program is writing) it gets signal. A program
// that ends before the file shows fails the test.
inline PlainRun RunAndSignalWhenFileAppears(const std::string& folder, const std::vector<std::string>& command,
                                            const std::string& watched, int signal) {
  PlainRun run;
  int pipeEnds[2];
  if (::pipe(pipeEnds) != 0) return run;
  const pid_t pid = ::fork();
  if (pid == 0) {
    ExecWithOutputTo(::open("/dev/null", O_RDONLY), pipeEnds, folder, command);
  }
  ::close(pipeEnds[1]);
  const auto deadline = std::chrono::steady_clock::now() + kTerminalWait;
  bool signalled = false;
  while (std::chrono::steady_clock::now() < deadline) {
    if (::access(watched.c_str(), F_OK) == 0) {
      signalled = ::kill(pid, signal) == 0;
      break;
    }
    int status = 0;
    if (::waitpid(pid, &status, WNOHANG) == pid) {
      ::close(pipeEnds[0]);
      ADD_FAILURE() << "the program ended before " << watched << " appeared";
      return run;
    }
    ::usleep(200);
  }
  EXPECT_TRUE(signalled) << watched << " never appeared";
  run.exitCode = CollectOutput(pipeEnds[0], pid, deadline, &run.output);
  return run;
}

class TerminalSession {
 public:
  TerminalSession(const std::string& folder, const std::vector<std::string>& command) {
    winsize size{};
    size.ws_row = 40;
    size.ws_col = 200;
    pid_ = ::forkpty(&master_, nullptr, nullptr, &size);
    if (pid_ == 0) ExecIn(folder, command);
    if (pid_ < 0) ADD_FAILURE() << "no pseudo-terminal";
  }
  ~TerminalSession() {
    if (pid_ > 0 && !ended_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) ::close(master_);
  }
  TerminalSession(const TerminalSession&) = delete;
  TerminalSession& operator=(const TerminalSession&) = delete;

  // Waits until one of texts appears after what earlier waits consumed, and
  // returns its index (-1, and a failure, when none came in time).
  int ExpectAny(const std::vector<std::string>& texts) {
    const auto deadline = std::chrono::steady_clock::now() + kTerminalWait;
    for (;;) {
      std::size_t best = std::string::npos;
      int which = -1;
      for (std::size_t i = 0; i < texts.size(); ++i) {
        const std::size_t at = output_.find(texts[i], cursor_);
        if (at != std::string::npos && at < best) {
          best = at;
          which = static_cast<int>(i);
        }
      }
      if (which >= 0) {
        cursor_ = best + texts[static_cast<std::size_t>(which)].size();
        return which;
      }
      if (std::chrono::steady_clock::now() > deadline || !ReadSome()) {
        ADD_FAILURE() << "waited for \"" << texts[0] << "\"; the terminal shows:\n" << output_.substr(cursor_);
        return -1;
      }
    }
  }
  bool Expect(const std::string& text) { return ExpectAny({text}) == 0; }

  // Types line and Enter.
  void Send(const std::string& line) {
    const std::string typed = line + "\n";
    EXPECT_EQ(::write(master_, typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));
  }
  // Types line once the program has switched the echo off, as it does for a
  // password: it switches with TCSAFLUSH, which drops whatever was typed ahead.
  void SendUnseen(const std::string& line) {
    const auto deadline = std::chrono::steady_clock::now() + kTerminalWait;
    termios settings{};
    while (::tcgetattr(master_, &settings) == 0 && (settings.c_lflag & ECHO) != 0) {
      if (std::chrono::steady_clock::now() > deadline) {
        ADD_FAILURE() << "the echo stayed on";
        break;
      }
      ::usleep(2000);
    }
    Send(line);
  }
  // Ctrl+C: the terminal sends SIGINT to the program.
  void SendInterrupt() { EXPECT_EQ(::write(master_, "\x03", 1), 1); }

  // The exit code, once the program has ended (reading what it still writes).
  int ExitCode() {
    const auto deadline = std::chrono::steady_clock::now() + kTerminalWait;
    while (ReadSome() && std::chrono::steady_clock::now() < deadline) {
    }
    ended_ = true;
    return WaitForExit(pid_, deadline);
  }

  const std::string& Output() const { return output_; }
  pid_t Pid() const { return pid_; }

 private:
  // Reads what has arrived within a short while; false once the terminal is closed.
  bool ReadSome() {
    pollfd ready{master_, POLLIN, 0};
    const int events = ::poll(&ready, 1, 100);
    if (events < 0) return false;
    if (events == 0) return true;
    char buffer[4096];
    const ssize_t got = ::read(master_, buffer, sizeof buffer);
    if (got <= 0) return false;
    output_.append(buffer, static_cast<std::size_t>(got));
    return true;
  }

  int master_ = -1;
  pid_t pid_ = -1;
  bool ended_ = false;
  std::string output_;
  std::size_t cursor_ = 0;
};

}  // namespace lbx::uitest
