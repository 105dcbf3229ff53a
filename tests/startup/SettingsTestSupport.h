// Test support for the start-up code: a private temporary folder that the process
// uses as its temporary folder while a test runs, whole-file helpers over the
// platform layer, a complete minimal language table, and settings blocks laid
// out by hand (independently of the field table the code under test uses).
#pragma once

#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "platform/FileSystem.h"
#include "platform/System.h"

namespace lbx::test {

using Bytes = std::vector<std::uint8_t>;

inline void AppendU32(Bytes& out, std::uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
}
inline void AppendRaw(Bytes& out, std::string_view text) { out.insert(out.end(), text.begin(), text.end()); }
// A text field as stored: its length, then its bytes.
inline void AppendText(Bytes& out, std::string_view text) {
  AppendU32(out, static_cast<std::uint32_t>(text.size()));
  AppendRaw(out, text);
}

// Every key the loader requires, each text non-empty, text 34 with four "%s".
inline std::string MinimalLanguageIni() {
  std::string ini = "[description]\r\n0=Test\r\n[data]\r\n";
  for (int n = 0; n < 74; ++n) {
    ini += std::to_string(n) + "=" + (n == 34 ? std::string("%s %s %s %s") : "Text " + std::to_string(n)) + "\r\n";
  }
  return ini;
}

struct HeadValues {
  std::string magic = "LB5SFX";
  std::uint32_t magicNumber = 110798;
  std::uint32_t version = 5;
  std::uint32_t languageSize = 0;
};

inline void AppendHead(Bytes& out, const HeadValues& head) {
  AppendRaw(out, head.magic);
  AppendU32(out, head.magicNumber);
  AppendU32(out, head.version);
  AppendU32(out, head.languageSize);
}

// The 17 fields in block order. Texts are stored with their true length, so a
// test can store one longer than its cap.
struct FieldValues {
  std::uint32_t mode = 1;
  std::uint32_t ignoredNumber1 = 0;
  std::uint32_t ignoredNumber2 = 0;
  std::string infoTitle{};
  std::string infoText{};
  std::uint32_t infoKind = 0;
  std::string aboutText{};
  std::string targetFolder{};
  std::string runProgram{};
  std::uint32_t overwriteOption = 0;
  std::uint32_t silent = 0;
  std::string ignoredText1{};
  std::string extraCommand{};
  std::string extraCommand2{};
  std::string ignoredText2{};
  std::uint32_t ignoredNumber3 = 0;
  std::uint32_t ignoredNumber4 = 0;
};

inline void AppendFields(Bytes& out, const FieldValues& f) {
  AppendU32(out, f.mode);
  AppendU32(out, f.ignoredNumber1);
  AppendU32(out, f.ignoredNumber2);
  AppendText(out, f.infoTitle);
  AppendText(out, f.infoText);
  AppendU32(out, f.infoKind);
  AppendText(out, f.aboutText);
  AppendText(out, f.targetFolder);
  AppendText(out, f.runProgram);
  AppendU32(out, f.overwriteOption);
  AppendU32(out, f.silent);
  AppendText(out, f.ignoredText1);
  AppendText(out, f.extraCommand);
  AppendText(out, f.extraCommand2);
  AppendText(out, f.ignoredText2);
  AppendU32(out, f.ignoredNumber3);
  AppendU32(out, f.ignoredNumber4);
}

// A whole block: head, language text, fields.
inline Bytes SettingsBlockBytes(const FieldValues& fields, const std::string& language = MinimalLanguageIni()) {
  Bytes block;
  HeadValues head;
  head.languageSize = static_cast<std::uint32_t>(language.size());
  AppendHead(block, head);
  AppendRaw(block, language);
  AppendFields(block, fields);
  return block;
}

// A package: stubSize zero bytes, then the block.
inline Bytes PackageBytes(std::size_t stubSize, const Bytes& block) {
  Bytes package(stubSize, 0);
  package.insert(package.end(), block.begin(), block.end());
  return package;
}

inline bool WriteWholeFile(const std::string& path, const Bytes& bytes) {
  const platform::FileHandle file =
      platform::OpenFile(path.c_str(), platform::FileAccess::Write, platform::FileShare::Read,
                         platform::FileCreation::CreateAlways, platform::kAttributeArchive);
  if (file == platform::kInvalidFileHandle) return false;
  std::uint32_t done = 0;
  const bool written = bytes.empty() || platform::WriteFile(file, bytes.data(), static_cast<std::uint32_t>(bytes.size()), &done);
  platform::CloseFile(file);
  return written && done == bytes.size();
}

inline bool NameExists(const std::string& path) {
  return platform::GetFileAttributes(path.c_str()) != platform::kInvalidAttributes;
}

inline bool IsFolder(const std::string& path) {
  const std::uint32_t attributes = platform::GetFileAttributes(path.c_str());
  return attributes != platform::kInvalidAttributes && (attributes & platform::kAttributeDirectory) != 0;
}

// The names in a folder (without "." and "..").
inline std::vector<std::string> FolderEntries(const std::string& folder) {
  std::vector<std::string> names;
  platform::FindData entry;
  const platform::FindHandle search = platform::FindFirstFile((folder + "*").c_str(), &entry);
  if (search == platform::kInvalidFindHandle) return names;
  do {
    const std::string name = entry.fileName;
    if (name != "." && name != "..") names.push_back(name);
  } while (platform::FindNextFile(search, &entry));
  platform::FindClose(search);
  return names;
}

// folder ends with a backslash.
inline void RemoveTree(const std::string& folder) {
  for (const std::string& name : FolderEntries(folder)) {
    const std::string path = folder + name;
    if (IsFolder(path)) {  // the links that tests make point nowhere, so they are deleted as files
      RemoveTree(path + "\\");
    } else {
      platform::SetFileAttributes(path.c_str(), platform::kAttributeNormal);
      platform::DeleteFile(path.c_str());
    }
  }
  std::string bare = folder;
  if (!bare.empty() && bare.back() == '\\') bare.pop_back();
  platform::RemoveDirectory(bare.c_str());
}

// Points the process's temporary folder (TMP and TEMP on Windows, TMPDIR on
// Linux) at an ANSI folder path with a trailing backslash.
inline void SetTempFolderVariable(const std::string& folder) {
#ifdef _WIN32
  _putenv_s("TMP", folder.c_str());
  _putenv_s("TEMP", folder.c_str());
#else
  std::string native = folder;
  for (char& c : native) {
    if (c == '\\') c = '/';
  }
  setenv("TMPDIR", native.c_str(), 1);
#endif
}

// A fresh folder for one test below the system's temporary folder. While it
// lives, the process's temporary folder is its "temp\" subfolder (created), so
// the test sees every file the code under test leaves there.
class ScratchTemp {
 public:
  ScratchTemp() {
    char system[272] = {};
    platform::GetTempPath(sizeof(system), system);
    systemTemp_ = system;
#ifdef _WIN32
    const char* tmp = std::getenv("TMP");
    const char* temp = std::getenv("TEMP");
    savedTmp_ = tmp != nullptr ? tmp : "";
    savedTemp_ = temp != nullptr ? temp : "";
#else
    const char* tmpdir = std::getenv("TMPDIR");
    hadTmpdir_ = tmpdir != nullptr;
    savedTmpdir_ = hadTmpdir_ ? tmpdir : "";
#endif
    std::random_device random;
    for (int attempt = 0; attempt < 100 && root_.empty(); ++attempt) {
      const std::string candidate = systemTemp_ + "lbx-settings-" + std::to_string(random() % 100000000u);
      if (platform::CreateDirectory(candidate.c_str())) root_ = candidate + "\\";
    }
    platform::CreateDirectory((root_ + "temp").c_str());
    SetTempFolderVariable(TempFolder());
  }
  ~ScratchTemp() {
#ifdef _WIN32
    _putenv_s("TMP", savedTmp_.c_str());
    _putenv_s("TEMP", savedTemp_.c_str());
#else
    if (hadTmpdir_) {
      setenv("TMPDIR", savedTmpdir_.c_str(), 1);
    } else {
      unsetenv("TMPDIR");
    }
#endif
    if (!root_.empty()) RemoveTree(root_);
  }
  ScratchTemp(const ScratchTemp&) = delete;
  ScratchTemp& operator=(const ScratchTemp&) = delete;

  bool Ok() const { return !root_.empty(); }
  // The scratch folder, with a trailing backslash.
  const std::string& Root() const { return root_; }
  // The process's temporary folder during the test.
  std::string TempFolder() const { return root_ + "temp\\"; }

 private:
  std::string systemTemp_;
  std::string root_;
#ifdef _WIN32
  std::string savedTmp_;
  std::string savedTemp_;
#else
  bool hadTmpdir_ = false;
  std::string savedTmpdir_;
#endif
};

}  // namespace lbx::test
