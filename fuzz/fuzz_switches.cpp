// Parses arbitrary bytes as a package's command line: once whole, as Windows
// hands it over (program name, quotation marks, backslash runs, an unquoted
// /D= that takes the rest), and once split at zero bytes into the arguments
// Linux hands over. Whatever comes in, every text of the record stays
// terminated within its buffer and a folder holds no slash.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "startup/run/Switches.h"

namespace {

void CheckRecord(const lbx::SfxSwitches& switches) {
  if (std::memchr(switches.folder, 0, sizeof switches.folder) == nullptr) __builtin_trap();
  if (std::memchr(switches.password, 0, sizeof switches.password) == nullptr) __builtin_trap();
  if (std::memchr(switches.offending, 0, sizeof switches.offending) == nullptr) __builtin_trap();
  if (std::strchr(switches.folder, '/') != nullptr) __builtin_trap();
  if (switches.folderGiven && switches.folder[0] == '\0') __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  lbx::SfxSwitches switches;
  lbx::ParseWindowsCommandLine(text.c_str(), "C:\\Program Files\\setup.exe", &switches);
  CheckRecord(switches);

  std::vector<std::string> pieces(1);
  for (const char c : text) {
    if (c == '\0') {
      pieces.emplace_back();
    } else {
      pieces.back().push_back(c);
    }
  }
  std::vector<const char*> arguments;
  for (const std::string& piece : pieces) arguments.push_back(piece.c_str());
  lbx::ParseSwitches(static_cast<int>(arguments.size()), arguments.data(), &switches);
  CheckRecord(switches);
  return 0;
}
