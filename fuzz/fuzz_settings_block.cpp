// Runs the settings-block reader on arbitrary package files: the scan over the
// window, the head tests, the copy of the language text through the temporary
// file, the capped field reads and the per-mode preparation (parameter split,
// folder macros) all see whatever a damaged or hostile package could carry.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz/ScratchFile.h"
#include "platform/FileSystem.h"
#include "startup/BoundedText.h"
#include "startup/LanguageTable.h"
#include "startup/PathHelpers.h"
#include "startup/SettingsBlock.h"
#include "startup/SfxSession.h"
#include "startup/SfxSettings.h"
#include "startup/StartupError.h"

namespace {

std::string gPackagePath;

void RemovePackageFile() { lbx::platform::DeleteFile(gPackagePath.c_str()); }

// Start-up errors are expected results here, not messages for anyone.
void IgnoreStartupError(lbx::StartupError /*kind*/, const char* /*text*/) {}

const char* PackagePath() {
  if (gPackagePath.empty()) {
    gPackagePath = lbx::fuzzing::ScratchFilePath("lbx-fuzz-package-", ".exe");
    std::atexit(RemovePackageFile);
    lbx::SetStartupErrorPresenter(&IgnoreStartupError);
  }
  return gPackagePath.c_str();
}

// Every text of the settings is terminated within its buffer, whatever the input.
void CheckTerminated(const char* text, std::size_t size) {
  if (std::memchr(text, '\0', size) == nullptr) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const char* path = PackagePath();
  const lbx::platform::FileHandle file =
      lbx::platform::OpenFile(path, lbx::platform::FileAccess::Write, lbx::platform::FileShare::Read,
                              lbx::platform::FileCreation::CreateAlways, lbx::platform::kAttributeNormal);
  if (file == lbx::platform::kInvalidFileHandle) return 0;
  std::uint32_t done = 0;
  lbx::platform::WriteFile(file, data, static_cast<std::uint32_t>(size), &done);
  lbx::platform::CloseFile(file);

  lbx::gSession = lbx::SfxSession{};
  lbx::BoundedCopy(lbx::gSession.programPath, lbx::kPathSize, path);
  const int result = lbx::ReadSettingsBlock();
  if (result != 0 && result != -2 && result != -1 && result != 5 && result != 7) std::abort();
  if (result == 0) {
    const lbx::SfxSettings& s = lbx::gSettings;
    CheckTerminated(s.infoTitle, sizeof(s.infoTitle));
    CheckTerminated(s.infoText, sizeof(s.infoText));
    CheckTerminated(s.aboutText, sizeof(s.aboutText));
    CheckTerminated(s.targetFolder, sizeof(s.targetFolder));
    CheckTerminated(s.runProgram, sizeof(s.runProgram));
    CheckTerminated(s.extraCommand, sizeof(s.extraCommand));
    CheckTerminated(s.extraCommand2, sizeof(s.extraCommand2));
    CheckTerminated(lbx::gSession.runParameters, sizeof(lbx::gSession.runParameters));
  }

  lbx::FreeLanguageTable();
  lbx::gSession = lbx::SfxSession{};
  lbx::gSettings = lbx::SfxSettings{};
  return 0;
}
