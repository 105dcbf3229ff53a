// Starting programs on Linux. The shell's "open" verb becomes: a program (an
// executable file, or one that begins like an ELF program or a "#!" script,
// which is then made executable) is run directly, with no search along PATH,
// so a bare name means the file in the current directory; any other existing
// file or folder goes to xdg-open when that is installed.
//
// The program is started through an intermediate child that exits at once, so
// the started program is detached like one the Windows shell starts: the caller
// neither waits for it nor leaves it behind as a zombie. A close-on-exec pipe
// tells the caller whether the exec itself worked, which is the moment the
// Windows shell reports success or failure.
#include "platform/Process.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/Text.h"
#include "platform/posix/CommandLineSplit.h"
#include "platform/posix/NativePath.h"

namespace lbx::platform {

namespace {

// Parameters are paths and switches of one command line; these bounds hold
// many times what a settings block can carry.
constexpr std::size_t kSplitSize = 2048;
constexpr int kMaxArguments = 256;
constexpr std::size_t kNativeArgumentsSize = 8192;

std::intptr_t ShellResultFromErrno(int error) {
  switch (error) {
    case ENOENT:
      return kShellFileNotFound;
    case ENOTDIR:
      return kShellPathNotFound;
    case EACCES:
    case EPERM:
      return kShellAccessDenied;
    case ENOEXEC:
      return kShellBadFormat;
    case ENOMEM:
    case E2BIG:
      return kShellNoMemory;
    default:
      return kShellFileNotFound;
  }
}

// Searches PATH for an executable named name; false when there is none.
bool FindInPath(const char* name, char* out, std::size_t size) {
  const char* path = std::getenv("PATH");
  if (path == nullptr) return false;
  const std::size_t nameLength = std::strlen(name);
  while (*path != '\0') {
    const char* end = std::strchr(path, ':');
    const std::size_t length = end != nullptr ? static_cast<std::size_t>(end - path) : std::strlen(path);
    // An empty element means the current directory; a tool found there is not
    // one the system installed, so it is not used.
    if (length != 0 && length + 1 + nameLength < size) {
      std::memcpy(out, path, length);
      out[length] = '/';
      std::memcpy(out + length + 1, name, nameLength + 1);
      struct stat info;
      if (::stat(out, &info) == 0 && S_ISREG(info.st_mode) && ::access(out, X_OK) == 0) return true;
    }
    if (end == nullptr) break;
    path = end + 1;
  }
  return false;
}

// Whether the file begins like a Linux program: an ELF image or a script with
// its interpreter line.
bool LooksLikeProgram(const char* path) {
  const int file = ::open(path, O_RDONLY | O_CLOEXEC);
  if (file < 0) return false;
  unsigned char head[4] = {};
  const ssize_t got = ::read(file, head, sizeof head);
  ::close(file);
  if (got >= 4 && head[0] == 0x7F && head[1] == 'E' && head[2] == 'L' && head[3] == 'F') return true;
  return got >= 2 && head[0] == '#' && head[1] == '!';
}

// Gives the program the execute permission wherever it has the read one.
bool MakeRunnable(const char* path, mode_t mode) {
  const mode_t wanted = mode | ((mode & S_IRUSR) ? S_IXUSR : 0) | ((mode & S_IRGRP) ? S_IXGRP : 0) |
                        ((mode & S_IROTH) ? S_IXOTH : 0);
  return ::chmod(path, wanted & 07777) == 0;
}

// Runs program with arguments (null-terminated), detached. Returns
// kShellStarted, or the shell result for the reason it could not be started.
std::intptr_t StartDetached(const char* program, char* const* arguments) {
  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0) return kShellNoMemory;
  const pid_t intermediate = ::fork();
  if (intermediate < 0) {
    ::close(report[0]);
    ::close(report[1]);
    return kShellNoMemory;
  }
  if (intermediate == 0) {
    // Only async-signal-safe calls from here on.
    const pid_t started = ::fork();
    if (started != 0) {
      if (started < 0) {
        const int error = errno;
        (void)!::write(report[1], &error, sizeof error);
      }
      ::_exit(0);
    }
    ::execv(program, arguments);
    const int error = errno;
    (void)!::write(report[1], &error, sizeof error);
    ::_exit(127);
  }
  ::close(report[1]);
  int status = 0;
  while (::waitpid(intermediate, &status, 0) < 0 && errno == EINTR) {
  }
  int error = 0;
  ssize_t got;
  do {
    got = ::read(report[0], &error, sizeof error);
  } while (got < 0 && errno == EINTR);
  ::close(report[0]);
  if (got == static_cast<ssize_t>(sizeof error)) return ShellResultFromErrno(error);
  return kShellStarted;
}

}  // namespace

std::intptr_t ShellOpen(WindowHandle /*owner*/, const char* file, const char* parameters, int /*showCommand*/) {
  if (file == nullptr || file[0] == '\0') return kShellFileNotFound;
  const posix::NativePath native(file);
  if (!native.ok) return kShellFileNotFound;
  struct stat info;
  if (::stat(native.c_str(), &info) != 0) return ShellResultFromErrno(errno);

  // argv[0] names the program as it was given, like the first element of a
  // Windows command line.
  char program[posix::kNativePathSize];
  std::memcpy(program, native.c_str(), std::strlen(native.c_str()) + 1);
  char* arguments[kMaxArguments + 2];
  arguments[0] = program;

  // An archive stores no execute permission, so a program the package has
  // just extracted arrives without one: a file that begins like a program is
  // made runnable, as "open" runs any program on Windows.
  const bool executable = S_ISREG(info.st_mode) && ::access(program, X_OK) == 0;
  if (!executable && S_ISREG(info.st_mode) && LooksLikeProgram(program) && !MakeRunnable(program, info.st_mode)) {
    return kShellAccessDenied;
  }
  if (executable || (S_ISREG(info.st_mode) && ::access(program, X_OK) == 0)) {
    char split[kSplitSize];
    char* ansiArguments[kMaxArguments];
    const int count = posix::SplitCommandLine(parameters, split, sizeof split, ansiArguments, kMaxArguments);
    if (count < 0) return kShellNoMemory;
    char nativeArguments[kNativeArgumentsSize];
    std::size_t used = 0;
    for (int i = 0; i < count; ++i) {
      const std::size_t room = sizeof nativeArguments - used;
      const std::uint32_t length = AnsiToNative(ansiArguments[i], nativeArguments + used, static_cast<std::uint32_t>(room));
      if (length + 1 >= room) return kShellNoMemory;
      arguments[i + 1] = nativeArguments + used;
      used += length + 1;
    }
    arguments[count + 1] = nullptr;
    return StartDetached(program, arguments);
  }

  // A document or a folder: the desktop's opener decides what shows it. It
  // takes the file alone; parameters belong to programs.
  char opener[posix::kNativePathSize];
  if (!FindInPath("xdg-open", opener, sizeof opener)) return kShellNoAssociation;
  arguments[0] = opener;
  arguments[1] = program;
  arguments[2] = nullptr;
  return StartDetached(opener, arguments);
}

}  // namespace lbx::platform
