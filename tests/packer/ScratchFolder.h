// A fresh folder below the temporary folder for one test, removed with all it
// holds when the test ends; and whole-file reading and writing.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/FileSystem.h"
#include "platform/System.h"
#include "platform/Time.h"
#include "startup/FileHelpers.h"
#include "startup/PathHelpers.h"

namespace lbx::test {

inline void RemoveTree(const std::string& folder) {
  platform::FindData entry;
  platform::FindHandle search = platform::FindFirstFile((folder + "\\*").c_str(), &entry);
  if (search != platform::kInvalidFindHandle) {
    do {
      const std::string name = entry.fileName;
      if (name == "." || name == "..") continue;
      const std::string path = folder + "\\" + name;
      platform::SetFileAttributes(path.c_str(), platform::kAttributeNormal);
      if ((entry.fileAttributes & platform::kAttributeDirectory) != 0) {
        RemoveTree(path);
      } else {
        platform::DeleteFile(path.c_str());
      }
    } while (platform::FindNextFile(search, &entry));
    platform::FindClose(search);
  }
  platform::RemoveDirectory(folder.c_str());
}

class ScratchFolder {
 public:
  explicit ScratchFolder(const char* prefix) {
    char temp[kPathSize];
    if (platform::GetTempPath(sizeof temp, temp) == 0) return;
    const std::uint32_t stamp = platform::GetSystemTimeAsFileTime().lowDateTime;
    for (std::uint32_t attempt = 0; attempt < 1000 && root_.empty(); ++attempt) {
      const std::string candidate = std::string(temp) + prefix + std::to_string(stamp + attempt);
      if (platform::CreateDirectory(candidate.c_str())) root_ = candidate;
    }
  }
  ~ScratchFolder() {
    if (!root_.empty()) RemoveTree(root_);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  bool Ok() const { return !root_.empty(); }
  const std::string& Root() const { return root_; }
  std::string Path(const std::string& relative) const { return root_ + "\\" + relative; }

 private:
  std::string root_;
};

// The whole file, or an empty vector when it cannot be read.
inline std::vector<std::uint8_t> ReadWholeFile(const std::string& path) {
  std::vector<std::uint8_t> bytes;
  const FileHandle file = FileOpen(path.c_str(), "rb");
  if (file == kInvalidFileHandle) return bytes;
  std::uint8_t buffer[1 << 14];
  for (;;) {
    const std::int64_t n = FileRead(file, buffer, sizeof buffer);
    if (n <= 0) break;
    bytes.insert(bytes.end(), buffer, buffer + n);
  }
  FileClose(file);
  return bytes;
}

inline bool WriteWholeFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  const FileHandle file = FileOpen(path.c_str(), "wb");
  if (file == kInvalidFileHandle) return false;
  const bool ok = bytes.empty() ||
                  FileWrite(file, bytes.data(), static_cast<std::uint32_t>(bytes.size())) ==
                      static_cast<std::int64_t>(bytes.size());
  return FileClose(file) == 1 && ok;
}

}  // namespace lbx::test
