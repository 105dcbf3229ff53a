// Process-wide services on Linux, returned in lbx's path form (ANSI, backslashes)
// with the Win32 buffer conventions of the calls they stand for:
// - the program's own path comes from /proc/self/exe;
// - the temporary folder is $TMPDIR (made absolute), else /tmp;
// - the Windows folder is /usr and the system folder /usr/bin, the places that
//   hold the operating system and its programs;
// - Linux has no short (8.3) names, so the long form of an existing path is the
//   path itself; a missing path fails as it does on Windows.
#include "platform/System.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/FileSystem.h"
#include "platform/posix/LastError.h"
#include "platform/posix/NativePath.h"

namespace lbx::platform {
namespace {

using posix::CopyOutWin32;
using posix::kNativePathSize;

// Converts a native path and hands it out by the Win32 rule for folder queries.
std::uint32_t CopyOutNative(const char* nativePath, bool trailingBackslash, char* buffer,
                            std::uint32_t size) {
  char ansi[kNativePathSize + 1];
  std::size_t length = posix::FromNativePath(nativePath, ansi, kNativePathSize);
  if (length >= kNativePathSize) {
    posix::Fail(kErrorFileNameTooLong);
    return 0;
  }
  if (trailingBackslash && (length == 0 || ansi[length - 1] != '\\')) {
    ansi[length++] = '\\';
    ansi[length] = '\0';
  }
  return CopyOutWin32(ansi, length, buffer, size);
}

}  // namespace

std::uint32_t GetModuleFileName(char* buffer, std::uint32_t size) {
  char native[kNativePathSize];
  const ssize_t length = ::readlink("/proc/self/exe", native, sizeof(native) - 1);
  if (length < 0) {
    posix::FailFromErrno(nullptr);
    return 0;
  }
  native[length] = '\0';
  char ansi[kNativePathSize];
  const std::size_t needed = posix::FromNativePath(native, ansi, sizeof(ansi));
  if (size == 0) {
    posix::Fail(kErrorInsufficientBuffer);
    return 0;
  }
  // GetModuleFileNameA truncates to the buffer, terminates, and returns its size.
  if (needed + 1 > size) {
    std::memcpy(buffer, ansi, size - 1);
    buffer[size - 1] = '\0';
    posix::Fail(kErrorInsufficientBuffer);
    return size;
  }
  std::memcpy(buffer, ansi, needed + 1);
  return static_cast<std::uint32_t>(needed);
}

std::uint32_t GetTempPath(std::uint32_t size, char* buffer) {
  const char* folder = std::getenv("TMPDIR");
  if (folder == nullptr || folder[0] == '\0') folder = "/tmp";
  char native[kNativePathSize];
  native[0] = '\0';
  // Windows hands out the temporary folder as a full path.
  if (folder[0] != '/') {
    if (::getcwd(native, sizeof(native)) == nullptr) {
      posix::FailFromErrno(nullptr);
      return 0;
    }
    if (native[std::strlen(native) - 1] != '/') std::strcat(native, "/");
  }
  if (std::strlen(native) + std::strlen(folder) >= sizeof(native)) {
    posix::Fail(kErrorFileNameTooLong);
    return 0;
  }
  std::strcat(native, folder);
  return CopyOutNative(native, true, buffer, size);
}

std::uint32_t GetCurrentDirectory(std::uint32_t size, char* buffer) {
  char native[kNativePathSize];
  if (::getcwd(native, sizeof(native)) == nullptr) {
    posix::FailFromErrno(nullptr);
    return 0;
  }
  return CopyOutNative(native, false, buffer, size);
}

bool SetCurrentDirectory(const char* path) {
  posix::NativePath native(path);
  if (!native.ok) return false;
  if (::chdir(native.c_str()) != 0) {
    // A file in the folder's place is "not a folder" (267), as on Windows.
    struct stat status;
    if (errno == ENOTDIR && ::stat(native.c_str(), &status) == 0 && !S_ISDIR(status.st_mode)) {
      return posix::Fail(kErrorNotADirectory);
    }
    return posix::FailFromErrno(native.c_str());
  }
  return true;
}

std::uint32_t GetWindowsDirectory(char* buffer, std::uint32_t size) {
  return CopyOutWin32("\\usr", 4, buffer, size);
}

std::uint32_t GetSystemDirectory(char* buffer, std::uint32_t size) {
  return CopyOutWin32("\\usr\\bin", 8, buffer, size);
}

std::uint32_t GetLongPathName(const char* path, char* buffer, std::uint32_t size) {
  posix::NativePath native(path);
  if (!native.ok) return 0;
  struct stat status;
  if (::stat(native.c_str(), &status) != 0) {
    posix::FailFromErrno(native.c_str());
    return 0;
  }
  return CopyOutWin32(path, std::strlen(path), buffer, size);
}

}  // namespace lbx::platform
