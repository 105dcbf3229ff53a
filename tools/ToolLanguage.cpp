/*
 * Loads the language table compiled into the program by writing it to a fresh file in the
 * temporary folder, passing that path to LoadLanguageTable, and deleting the file whether or not
 * loading worked.
 */
#include "tools/ToolLanguage.h"

#include <cstddef>
#include <string>

#include "platform/FileSystem.h"
#include "platform/System.h"
#include "startup/LanguageTable.h"
#include "startup/PathHelpers.h"
#include "startup/TempName.h"

namespace lbx {

extern const unsigned char kEmbeddedLanguageTable[];
extern const std::size_t kEmbeddedLanguageTableSize;

bool LoadBuiltInLanguage() {
  char folder[kPathSize];
  const std::uint32_t length = platform::GetTempPath(sizeof folder, folder);
  // A length equal to the buffer size or above means the path did not fit, so folder holds nothing
  // usable.
  if (length == 0 || length >= sizeof folder) return false;
  // A name nobody else holds: created exclusively, so a link planted under a
  // guessed name cannot redirect the write.
  platform::FileHandle file = platform::kInvalidFileHandle;
  std::string path;
  const std::uint32_t seed = TempNameSeed();
  // Each attempt changes the number behind the name, so a name already taken leads to another try,
  // up to 64 times.
  for (std::uint32_t attempt = 0; attempt < 64 && file == platform::kInvalidFileHandle; ++attempt) {
    path = std::string(folder) + "lbx" + std::to_string(TempNameNumber(seed + attempt)) + ".ini";
    file = platform::OpenFile(path.c_str(), platform::FileAccess::Write, platform::FileShare::Read,
                              platform::FileCreation::CreateNew, platform::kAttributeNormal);
  }
  if (file == platform::kInvalidFileHandle) return false;
  std::uint32_t written = 0;
  const auto size = static_cast<std::uint32_t>(kEmbeddedLanguageTableSize);
  // A short write counts as failure, so a truncated table is never loaded.
  const bool complete = platform::WriteFile(file, kEmbeddedLanguageTable, size, &written) && written == size;
  platform::CloseFile(file);
  const bool loaded = complete && LoadLanguageTable(path.c_str()) == 1;
  platform::DeleteFile(path.c_str());
  return loaded;
}

}  // namespace lbx
