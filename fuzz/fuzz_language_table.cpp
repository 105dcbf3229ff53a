// Loads arbitrary bytes as a language table. The profile reader and the unescape
// step see whatever a damaged or hostile settings block could carry: long lines,
// stray quotes and backslashes, missing sections, bytes that are not text.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz/ScratchFile.h"
#include "platform/FileSystem.h"
#include "startup/LanguageTable.h"

namespace {

std::string gIniPath;

void RemoveIniFile() {
  lbx::platform::DeleteFile(gIniPath.c_str());
}

const char* IniPath() {
  if (gIniPath.empty()) {
    gIniPath = lbx::fuzzing::ScratchFilePath("lbx-fuzz-language-", ".ini");
    std::atexit(RemoveIniFile);
  }
  return gIniPath.c_str();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const char* path = IniPath();
  const lbx::platform::FileHandle file =
      lbx::platform::OpenFile(path, lbx::platform::FileAccess::Write, lbx::platform::FileShare::Read,
                              lbx::platform::FileCreation::CreateAlways, lbx::platform::kAttributeNormal);
  if (file == lbx::platform::kInvalidFileHandle) {
    return 0;
  }
  std::uint32_t done = 0;
  lbx::platform::WriteFile(file, data, static_cast<std::uint32_t>(size), &done);
  lbx::platform::CloseFile(file);

  if (lbx::LoadLanguageTable(path) == 1) {
    // A loaded table has 74 non-empty texts; anything else is a loader fault.
    for (int n = 0; n < lbx::kLanguageTextCount; ++n) {
      if (lbx::LanguageText(n)[0] == '\0') {
        std::abort();
      }
    }
  }
  lbx::FreeLanguageTable();
  return 0;
}
