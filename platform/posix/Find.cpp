// Directory search on Linux with the results of FindFirstFileA:
// - a last element with "*" or "?" lists the folder and matches every name by
//   its Windows-1252 upper-case form, so "*.TXT" finds "a.txt" as on Windows;
//   a trailing ".*" also matches names without a dot ("*.*" is everything);
// - a last element without wildcards looks the name up as the file system does
//   (exactly, Linux names being case-sensitive), so a search never reports a
//   file that opening the same name would not find;
// - a folder listing reports "." and ".." first (not for the root), then the
//   entries in the order of their upper-case names, as NTFS does, so listings
//   come out the same on every run;
// - names are reported in ANSI; characters 1252 lacks read as "?", and a name
//   whose ANSI form is longer than 259 characters is left out.
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <vector>

#include "platform/FileSystem.h"
#include "platform/posix/CodePage.h"
#include "platform/posix/FileAttributes.h"
#include "platform/posix/FileTimeConversion.h"
#include "platform/posix/LastError.h"
#include "platform/posix/NativePath.h"

namespace lbx::platform {
namespace {

using posix::Fail;
using posix::FailFromErrno;
using posix::NativePath;

struct Search {
  std::vector<FindData> entries;
  std::size_t next = 0;
};

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

bool HasWildcards(const char* text) { return std::strpbrk(text, "*?") != nullptr; }

// "*" matches any run of characters, "?" exactly one; both texts are upper case.
// The greedy scan with one back-tracking point is linear for practical patterns.
bool MatchesWildcards(const char* pattern, const char* name) {
  const char* starPattern = nullptr;
  const char* starName = nullptr;
  while (*name != '\0') {
    if (*pattern == '*') {
      starPattern = ++pattern;
      starName = name;
    } else if (*pattern == '?' || *pattern == *name) {
      ++pattern;
      ++name;
    } else if (starPattern != nullptr) {
      pattern = starPattern;
      name = ++starName;
    } else {
      return false;
    }
  }
  while (*pattern == '*') ++pattern;
  return *pattern == '\0';
}

void ToUpper(char* text) {
  for (; *text != '\0'; ++text) {
    *text = static_cast<char>(posix::AnsiUpper(static_cast<unsigned char>(*text)));
  }
}

bool MatchesPattern(const char* upperPattern, const char* ansiName) {
  char upperName[260];
  std::strcpy(upperName, ansiName);
  ToUpper(upperName);
  if (MatchesWildcards(upperPattern, upperName)) return true;
  // DOS rule: "name.*" also matches "name", so "*.*" matches every name.
  const std::size_t length = std::strlen(upperPattern);
  if (length >= 2 && upperPattern[length - 2] == '.' && upperPattern[length - 1] == '*') {
    char shorter[260];
    std::memcpy(shorter, upperPattern, length - 2);
    shorter[length - 2] = '\0';
    return MatchesWildcards(shorter, upperName);
  }
  return false;
}

void FillEntry(const struct stat& status, const char* ansiName, const char* nativeName,
               FindData* entry) {
  std::memset(entry, 0, sizeof(*entry));
  entry->fileAttributes = posix::AttributesFromStatus(status, nativeName);
  entry->creationTime = posix::FromTimespec(status.st_ctim);
  entry->lastAccessTime = posix::FromTimespec(status.st_atim);
  entry->lastWriteTime = posix::FromTimespec(status.st_mtim);
  if (!S_ISDIR(status.st_mode)) {
    const auto size = static_cast<std::uint64_t>(status.st_size);
    entry->fileSizeHigh = static_cast<std::uint32_t>(size >> 32);
    entry->fileSizeLow = static_cast<std::uint32_t>(size);
  }
  std::strcpy(entry->fileName, ansiName);  // callers pass names below 260 characters
}

int DotRank(const char* name) {
  if (std::strcmp(name, ".") == 0) return 0;
  if (std::strcmp(name, "..") == 0) return 1;
  return 2;
}

bool ListedBefore(const FindData& a, const FindData& b) {
  const int rankA = DotRank(a.fileName);
  const int rankB = DotRank(b.fileName);
  if (rankA != rankB) return rankA < rankB;
  for (std::size_t i = 0;; ++i) {
    const auto charA = static_cast<unsigned char>(a.fileName[i]);
    const auto charB = static_cast<unsigned char>(b.fileName[i]);
    const unsigned char upperA = posix::AnsiUpper(charA);
    const unsigned char upperB = posix::AnsiUpper(charB);
    if (upperA != upperB) return upperA < upperB;
    if (charA == 0) break;
  }
  return std::strcmp(a.fileName, b.fileName) < 0;
}

bool IsRootFolder(const char* nativeFolder) {
  struct stat folder;
  struct stat root;
  return ::stat(nativeFolder, &folder) == 0 && ::stat("/", &root) == 0 &&
         folder.st_dev == root.st_dev && folder.st_ino == root.st_ino;
}

// Lists nativeFolder into search; false (last error set) when it cannot be read
// or nothing matches.
bool ListFolder(const char* nativeFolder, const char* upperPattern, Search* search) {
  DIR* folder = ::opendir(nativeFolder);
  if (folder == nullptr) {
    // A missing folder in a search pattern is a missing path, not a missing file;
    // a file in the folder's place makes the pattern an invalid name.
    if (errno == ENOENT) return Fail(kErrorPathNotFound);
    if (errno == ENOTDIR) return Fail(kErrorInvalidName);
    return FailFromErrno(nativeFolder);
  }
  const bool root = IsRootFolder(nativeFolder);
  const std::size_t folderLength = std::strlen(nativeFolder);
  const bool needsSlash = folderLength > 0 && nativeFolder[folderLength - 1] != '/';
  while (const dirent* item = ::readdir(folder)) {
    if (root && DotRank(item->d_name) < 2) continue;
    char ansiName[260];
    if (posix::Utf8ToAnsi(item->d_name, ansiName, sizeof(ansiName)) >= sizeof(ansiName)) continue;
    if (!MatchesPattern(upperPattern, ansiName)) continue;
    char fullName[posix::kNativePathSize + 256];
    std::strcpy(fullName, nativeFolder);
    if (needsSlash) std::strcat(fullName, "/");
    std::strcat(fullName, item->d_name);
    struct stat status;
    if (::stat(fullName, &status) != 0 && ::lstat(fullName, &status) != 0) continue;
    FindData entry;
    FillEntry(status, ansiName, item->d_name, &entry);
    search->entries.push_back(entry);
  }
  ::closedir(folder);
  if (search->entries.empty()) return Fail(kErrorFileNotFound);
  std::sort(search->entries.begin(), search->entries.end(), ListedBefore);
  return true;
}

}  // namespace

FindHandle FindFirstFile(const char* pattern, FindData* entry) {
  // Split the pattern into its folder and its last element.
  const char* element = pattern;
  for (const char* at = pattern; *at != '\0'; ++at) {
    if (IsSeparator(*at)) element = at + 1;
  }
  if (element == pattern && pattern[0] != '\0' && pattern[1] == ':') element = pattern + 2;
  if (*element == '\0' || std::strlen(element) >= 260) {
    Fail(kErrorFileNotFound);
    return kInvalidFindHandle;
  }

  auto* search = new (std::nothrow) Search;
  if (search == nullptr) {
    Fail(kErrorNotEnoughMemory);
    return kInvalidFindHandle;
  }
  if (!HasWildcards(element)) {
    NativePath path(pattern);
    struct stat status;
    if (!path.ok || ::stat(path.c_str(), &status) != 0) {
      if (path.ok && errno == ENOTDIR) {
        Fail(kErrorInvalidName);
      } else if (path.ok) {
        FailFromErrno(path.c_str());
      }
      delete search;
      return kInvalidFindHandle;
    }
    FindData found;
    FillEntry(status, element, posix::LastElement(path.c_str()), &found);
    search->entries.push_back(found);
  } else {
    char folder[posix::kNativePathSize];
    const std::size_t folderLength = static_cast<std::size_t>(element - pattern);
    if (folderLength >= sizeof(folder)) {
      Fail(kErrorFileNameTooLong);
      delete search;
      return kInvalidFindHandle;
    }
    std::memcpy(folder, pattern, folderLength);
    folder[folderLength] = '\0';
    NativePath nativeFolder(folder);
    char upperPattern[260];
    std::strcpy(upperPattern, element);
    ToUpper(upperPattern);
    const char* listed = nativeFolder.c_str()[0] != '\0' ? nativeFolder.c_str() : ".";
    if (!nativeFolder.ok || !ListFolder(listed, upperPattern, search)) {
      delete search;
      return kInvalidFindHandle;
    }
  }
  *entry = search->entries[0];
  search->next = 1;
  return reinterpret_cast<FindHandle>(search);
}

bool FindNextFile(FindHandle handle, FindData* entry) {
  if (handle == kInvalidFindHandle || handle == 0) return Fail(kErrorInvalidHandle);
  auto* search = reinterpret_cast<Search*>(handle);
  if (search->next >= search->entries.size()) return Fail(kErrorNoMoreFiles);
  *entry = search->entries[search->next++];
  return true;
}

bool FindClose(FindHandle handle) {
  if (handle == kInvalidFindHandle || handle == 0) return Fail(kErrorInvalidHandle);
  delete reinterpret_cast<Search*>(handle);
  return true;
}

}  // namespace lbx::platform
