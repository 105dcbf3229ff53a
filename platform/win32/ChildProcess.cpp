// Running a program and waiting for it on Windows: CreateProcessA with a
// command line quoted by the rules programs split it by, a bounded wait, and
// TerminateProcess when the time is up.
#include "platform/ChildProcess.h"

#include <string>

#include "platform/win32/Win32Api.h"

namespace lbx::platform {

namespace {

// One argument as a program's command-line splitter will read it back:
// quoted when it holds a blank or a quotation mark (or is empty); inside the
// quotes a backslash run is doubled where a quotation mark follows it.
void AppendQuoted(std::string& line, const char* argument) {
  const std::string text = argument;
  if (!text.empty() && text.find_first_of(" \t\"") == std::string::npos) {
    line += text;
    return;
  }
  line += '"';
  std::size_t backslashes = 0;
  for (char c : text) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    if (c == '"') backslashes = backslashes * 2 + 1;
    line.append(backslashes, '\\');
    backslashes = 0;
    line += c;
  }
  line.append(backslashes * 2, '\\');
  line += '"';
}

}  // namespace

ChildOutcome RunChildProcess(const char* program, const char* const* arguments, int count, const char* directory,
                             const char* outputFile, std::uint32_t timeoutMs) {
  ChildOutcome outcome{false, false, 0};
  std::string line;
  AppendQuoted(line, program);
  for (int i = 0; i < count; ++i) {
    line += ' ';
    AppendQuoted(line, arguments[i]);
  }

  SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE output = INVALID_HANDLE_VALUE;
  HANDLE input = ::CreateFileA("NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  if (outputFile != nullptr) {
    output = ::CreateFileA(outputFile, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = input;
    startup.hStdOutput = output;
    startup.hStdError = output;
  }
  PROCESS_INFORMATION process{};
  const BOOL started = ::CreateProcessA(program, line.data(), nullptr, nullptr, TRUE, 0, nullptr, directory,
                                        &startup, &process);
  if (output != INVALID_HANDLE_VALUE) ::CloseHandle(output);
  if (input != INVALID_HANDLE_VALUE) ::CloseHandle(input);
  if (!started) return outcome;
  outcome.started = true;
  if (::WaitForSingleObject(process.hProcess, timeoutMs) == WAIT_OBJECT_0) {
    DWORD code = 0;
    ::GetExitCodeProcess(process.hProcess, &code);
    outcome.finished = true;
    outcome.exitCode = code;
  } else {
    ::TerminateProcess(process.hProcess, 1);
    ::WaitForSingleObject(process.hProcess, INFINITE);
  }
  ::CloseHandle(process.hThread);
  ::CloseHandle(process.hProcess);
  return outcome;
}

}  // namespace lbx::platform
