// A fresh folder in the temporary folder for one test, removed with everything in
// it afterwards. Built on the platform layer itself, with ANSI backslash paths,
// so the same test runs on Windows and on Linux.
#pragma once

#include <cstdint>
#include <random>
#include <string>

#include "platform/FileSystem.h"
#include "platform/System.h"

namespace lbx::platform::testing {

inline void RemoveTree(const std::string& folder) {
  FindData entry;
  const FindHandle search = FindFirstFile((folder + "\\*").c_str(), &entry);
  if (search != kInvalidFindHandle) {
    do {
      const std::string name = entry.fileName;
      if (name == "." || name == "..") continue;
      const std::string path = folder + "\\" + name;
      if ((entry.fileAttributes & kAttributeDirectory) != 0) {
        RemoveTree(path);
      } else {
        SetFileAttributes(path.c_str(), kAttributeNormal);
        DeleteFile(path.c_str());
      }
    } while (FindNextFile(search, &entry));
    FindClose(search);
  }
  RemoveDirectory(folder.c_str());
}

class ScratchFolder {
 public:
  ScratchFolder() {
    char temp[272];
    GetTempPath(sizeof(temp), temp);
    std::random_device seed;
    path_ = std::string(temp) + "lbx-platform-" + std::to_string(seed());
    CreateDirectory(path_.c_str());
  }
  ~ScratchFolder() { RemoveTree(path_); }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::string& Path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "\\" + name; }

 private:
  std::string path_;
};

// Writes a whole file (created or truncated); false when that fails.
inline bool WriteWholeFile(const std::string& name, const std::string& content) {
  const FileHandle file = OpenFile(name.c_str(), FileAccess::Write, FileShare::Read,
                                   FileCreation::CreateAlways, kAttributeArchive);
  if (file == kInvalidFileHandle) return false;
  std::uint32_t done = 0;
  const bool ok = WriteFile(file, content.data(), static_cast<std::uint32_t>(content.size()), &done) &&
                  done == content.size();
  return CloseFile(file) && ok;
}

// The whole content of a file, or "<missing>" when it cannot be opened.
inline std::string ReadWholeFile(const std::string& name) {
  const FileHandle file = OpenFile(name.c_str(), FileAccess::Read, FileShare::ReadWrite,
                                   FileCreation::OpenExisting, 0);
  if (file == kInvalidFileHandle) return "<missing>";
  std::string content;
  char buffer[4096];
  std::uint32_t done = 0;
  while (ReadFile(file, buffer, sizeof(buffer), &done) && done > 0) content.append(buffer, done);
  CloseFile(file);
  return content;
}

}  // namespace lbx::platform::testing
