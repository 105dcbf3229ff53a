// Last-error state (one per thread, as on Windows) and errno translation.
#include "platform/posix/LastError.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "platform/FileSystem.h"

namespace lbx::platform {
namespace posix {
namespace {

thread_local std::uint32_t lastError = 0;

// Whether the folder part of a native path names an existing folder. A name
// without a slash lies in the current folder, which exists.
bool ParentFolderExists(const char* nativePath) {
  const char* lastSlash = std::strrchr(nativePath, '/');
  if (lastSlash == nullptr) return true;
  if (lastSlash == nativePath) return true;  // "/name": the root
  char parent[4096];
  const std::size_t length = static_cast<std::size_t>(lastSlash - nativePath);
  if (length >= sizeof(parent)) return false;
  std::memcpy(parent, nativePath, length);
  parent[length] = '\0';
  struct stat status;
  return ::stat(parent, &status) == 0 && S_ISDIR(status.st_mode);
}

}  // namespace

void SetLastError(std::uint32_t error) { lastError = error; }

std::uint32_t ErrorFromErrno(int error, const char* nativePath) {
  switch (error) {
    case ENOENT:
      if (nativePath == nullptr) return kErrorFileNotFound;
      if (nativePath[0] == '\0') return kErrorPathNotFound;  // Windows: an empty name is no path
      return ParentFolderExists(nativePath) ? kErrorFileNotFound : kErrorPathNotFound;
    case ENOTDIR: return kErrorPathNotFound;
    case EACCES:
    case EPERM:
    case EISDIR: return kErrorAccessDenied;
    case EEXIST: return kErrorFileExists;
    case ENOSPC:
    case EDQUOT: return kErrorDiskFull;
    case ENOTEMPTY: return kErrorDirectoryNotEmpty;
    case EBADF: return kErrorInvalidHandle;
    case ENAMETOOLONG: return kErrorFileNameTooLong;
    case EROFS: return kErrorWriteProtect;
    case EBUSY:
    case ETXTBSY: return kErrorSharingViolation;
    case EINVAL: return kErrorInvalidParameter;
    case ENOMEM: return kErrorNotEnoughMemory;
    case EMFILE:
    case ENFILE: return kErrorTooManyOpenFiles;
    case EXDEV: return kErrorNotSameDevice;
    case EFBIG: return kErrorFileTooLarge;
    case EIO: return kErrorIoDevice;
    case ELOOP: return kErrorPathNotFound;
    default: return kErrorGeneralFailure;
  }
}

bool FailFromErrno(const char* nativePath) {
  SetLastError(ErrorFromErrno(errno, nativePath));
  return false;
}

bool Fail(std::uint32_t error) {
  SetLastError(error);
  return false;
}

}  // namespace posix

std::uint32_t GetLastError() { return posix::lastError; }

}  // namespace lbx::platform
