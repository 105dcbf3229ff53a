// Files and folders on Linux, with the results the Win32 calls of the same names
// give. What Windows enforces and Linux does not is emulated where the rest of
// lbx relies on it:
// - a file without owner write permission is read-only: opening it for writing
//   and deleting it fail with "access denied", even for root;
// - a folder cannot be opened as a file ("access denied");
// - MoveFile never replaces an existing name; MoveFileReplacing replaces a
//   file but neither a folder nor a read-only file.
// FileShare cannot be enforced: Linux has no mandatory share modes, so other
// openers are never refused and the argument is accepted and ignored.
#include "platform/FileSystem.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/posix/FileAttributes.h"
#include "platform/posix/FileTimeConversion.h"
#include "platform/posix/LastError.h"
#include "platform/posix/NativePath.h"
#include "platform/posix/ReadAhead.h"

namespace lbx::platform {
namespace {

using posix::Fail;
using posix::FailFromErrno;
using posix::NativePath;

static_assert(sizeof(off_t) == 8, "file positions must be 64-bit");

int ToDescriptor(FileHandle file) { return static_cast<int>(file); }

bool IsReadOnlyFile(const struct stat& status) {
  return !S_ISDIR(status.st_mode) && (status.st_mode & S_IWUSR) == 0;
}

// EBADF means either "no such handle" or "handle not open for this direction";
// Windows reports the second as "access denied".
bool FailBadDescriptor(int descriptor) {
  if (errno == EBADF && ::fcntl(descriptor, F_GETFL) != -1) return Fail(kErrorAccessDenied);
  return FailFromErrno(nullptr);
}

int OpenFlags(FileAccess access) {
  switch (access) {
    case FileAccess::Read: return O_RDONLY | O_CLOEXEC;
    case FileAccess::Write: return O_WRONLY | O_CLOEXEC;
    case FileAccess::ReadWrite: return O_RDWR | O_CLOEXEC;
  }
  return O_RDONLY | O_CLOEXEC;
}

// Opens an existing file and applies the Windows refusals that Linux lacks.
int OpenExisting(const NativePath& path, FileAccess access, bool truncate) {
  const int descriptor = ::open(path.c_str(), OpenFlags(access));
  if (descriptor < 0) {
    FailFromErrno(path.c_str());
    return -1;
  }
  struct stat status;
  if (::fstat(descriptor, &status) != 0) {
    FailFromErrno(path.c_str());
    ::close(descriptor);
    return -1;
  }
  const bool writes = access != FileAccess::Read;
  if (S_ISDIR(status.st_mode) || (writes && IsReadOnlyFile(status))) {
    Fail(kErrorAccessDenied);
    ::close(descriptor);
    return -1;
  }
  if (truncate && S_ISREG(status.st_mode) && ::ftruncate(descriptor, 0) != 0) {
    FailFromErrno(path.c_str());
    ::close(descriptor);
    return -1;
  }
  return descriptor;
}

}  // namespace

FileHandle OpenFile(const char* name, FileAccess access, FileShare /*share*/, FileCreation creation,
                    std::uint32_t newFileAttributes) {
  NativePath path(name);
  if (!path.ok) return kInvalidFileHandle;
  const mode_t mode = (newFileAttributes & kAttributeReadOnly) != 0 ? 0444 : 0666;
  int descriptor = -1;
  switch (creation) {
    case FileCreation::OpenExisting:
      descriptor = OpenExisting(path, access, false);
      break;
    case FileCreation::CreateNew:
      // O_EXCL already refuses a symbolic link at the name; O_NOFOLLOW says so twice.
      descriptor = ::open(path.c_str(), OpenFlags(access) | O_CREAT | O_EXCL | O_NOFOLLOW, mode);
      if (descriptor < 0) FailFromErrno(path.c_str());
      break;
    case FileCreation::CreateAlways:
      // A new file is created with its attributes; an existing one must pass the
      // checks of OpenExisting before it is truncated. The retry covers a file that
      // disappears between the two opens.
      for (int attempt = 0; attempt < 4 && descriptor < 0; ++attempt) {
        descriptor = ::open(path.c_str(), OpenFlags(access) | O_CREAT | O_EXCL, mode);
        if (descriptor >= 0) break;
        if (errno != EEXIST) {
          FailFromErrno(path.c_str());
          break;
        }
        descriptor = OpenExisting(path, access, true);
        if (descriptor >= 0 || GetLastError() != kErrorFileNotFound) break;
      }
      break;
  }
  if (descriptor < 0) return kInvalidFileHandle;
  if (access == FileAccess::Read) posix::StartReadAhead(descriptor);
  return descriptor;
}

bool CloseFile(FileHandle file) {
  posix::EndReadAhead(ToDescriptor(file));
  if (::close(ToDescriptor(file)) != 0 && errno != EINTR) return FailFromErrno(nullptr);
  return true;
}

std::int64_t SeekFile(FileHandle file, std::int64_t distance, SeekOrigin origin) {
  int whence = SEEK_SET;
  if (origin == SeekOrigin::Current) whence = SEEK_CUR;
  if (origin == SeekOrigin::End) whence = SEEK_END;
  const off_t position = posix::SeekThrough(ToDescriptor(file), distance, whence);
  if (position < 0) {
    // lseek refuses a target before the start with EINVAL; Windows names it.
    if (errno == EINVAL) {
      Fail(kErrorNegativeSeek);
    } else {
      FailFromErrno(nullptr);
    }
    return -1;
  }
  return position;
}

std::int64_t GetFileSize(FileHandle file) {
  struct stat status;
  if (::fstat(ToDescriptor(file), &status) != 0) {
    FailFromErrno(nullptr);
    return -1;
  }
  return status.st_size;
}

bool ReadFile(FileHandle file, void* buffer, std::uint32_t count, std::uint32_t* done) {
  const int descriptor = ToDescriptor(file);
  auto* bytes = static_cast<unsigned char*>(buffer);
  std::uint32_t total = 0;
  if (done != nullptr) *done = 0;
  while (total < count) {
    const ssize_t got = posix::ReadThrough(descriptor, bytes + total, count - total);
    if (got < 0) {
      if (errno == EINTR) continue;
      if (done != nullptr) *done = total;
      return FailBadDescriptor(descriptor);
    }
    if (got == 0) break;
    total += static_cast<std::uint32_t>(got);
    // A regular file delivers short only at its end or for a request above what
    // one read moves (about 2 GiB); pipes and terminals answer with what they have.
    struct stat status;
    if (total < count && (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode))) break;
  }
  if (done != nullptr) *done = total;
  return true;
}

bool WriteFile(FileHandle file, const void* buffer, std::uint32_t count, std::uint32_t* done) {
  const int descriptor = ToDescriptor(file);
  const auto* bytes = static_cast<const unsigned char*>(buffer);
  std::uint32_t total = 0;
  if (done != nullptr) *done = 0;
  while (total < count) {
    const ssize_t put = ::write(descriptor, bytes + total, count - total);
    if (put < 0) {
      if (errno == EINTR) continue;
      if (done != nullptr) *done = total;
      return FailBadDescriptor(descriptor);
    }
    total += static_cast<std::uint32_t>(put);
  }
  if (done != nullptr) *done = total;
  return true;
}

bool SetFileTimes(FileHandle file, const FileTime* /*creation*/, const FileTime* lastAccess,
                  const FileTime* lastWrite) {
  // Linux keeps no settable creation time; it is accepted and ignored. As with
  // SetFileTime, a time of zero leaves that time as it is, and so does the value
  // with all bits set (which on Windows also stops later automatic updates).
  timespec times[2];
  const FileTime* given[2] = {lastAccess, lastWrite};
  bool any = false;
  for (int i = 0; i < 2; ++i) {
    if (given[i] == nullptr || posix::ToTicks(*given[i]) == 0 ||
        posix::ToTicks(*given[i]) == ~std::uint64_t{0}) {
      times[i].tv_sec = 0;
      times[i].tv_nsec = UTIME_OMIT;
    } else {
      times[i] = posix::ToTimespec(*given[i]);
      any = true;
    }
  }
  if (!any) {
    struct stat status;
    if (::fstat(ToDescriptor(file), &status) != 0) return FailFromErrno(nullptr);
    return true;
  }
  if (::futimens(ToDescriptor(file), times) != 0) return FailFromErrno(nullptr);
  return true;
}

bool GetFileTimes(FileHandle file, FileTime* creation, FileTime* lastAccess, FileTime* lastWrite) {
  struct stat status;
  if (::fstat(ToDescriptor(file), &status) != 0) return FailFromErrno(nullptr);
  // Linux reports no creation time here; the status-change time stands in for it.
  if (creation != nullptr) *creation = posix::FromTimespec(status.st_ctim);
  if (lastAccess != nullptr) *lastAccess = posix::FromTimespec(status.st_atim);
  if (lastWrite != nullptr) *lastWrite = posix::FromTimespec(status.st_mtim);
  return true;
}

bool DeleteFile(const char* name) {
  NativePath path(name);
  if (!path.ok) return false;
  struct stat status;
  if (::lstat(path.c_str(), &status) != 0) return FailFromErrno(path.c_str());
  // DeleteFile removes files only, and a read-only file not at all.
  if (S_ISDIR(status.st_mode)) return Fail(kErrorAccessDenied);
  if (S_ISREG(status.st_mode) && IsReadOnlyFile(status)) return Fail(kErrorAccessDenied);
  if (::unlink(path.c_str()) != 0) return FailFromErrno(path.c_str());
  return true;
}

bool SetFileAttributes(const char* name, std::uint32_t attributes) {
  NativePath path(name);
  if (!path.ok) return false;
  struct stat status;
  if (::stat(path.c_str(), &status) != 0) return FailFromErrno(path.c_str());
  // Hidden and system have no place on Linux and are dropped; a folder keeps its
  // permissions (see FileAttributes.h).
  if (S_ISDIR(status.st_mode)) return true;
  const mode_t current = status.st_mode & 07777;
  mode_t wanted = current;
  if ((attributes & kAttributeReadOnly) != 0) {
    wanted = current & ~static_cast<mode_t>(0222);
  } else if ((current & S_IWUSR) == 0) {
    // Give back the write permissions a new file would have had, and always the
    // owner's, without which the file would still count as read-only.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    wanted = current | S_IWUSR | (0222 & ~mask);
  }
  if (wanted != current && ::chmod(path.c_str(), wanted) != 0) return FailFromErrno(path.c_str());
  return true;
}

std::uint32_t GetFileAttributes(const char* name) {
  NativePath path(name);
  if (!path.ok) return kInvalidAttributes;
  struct stat status;
  if (::stat(path.c_str(), &status) != 0) {
    FailFromErrno(path.c_str());
    return kInvalidAttributes;
  }
  return posix::AttributesFromStatus(status, posix::LastElement(path.c_str()));
}

bool CreateDirectory(const char* name) {
  NativePath path(name);
  if (!path.ok) return false;
  if (::mkdir(path.c_str(), 0777) != 0) {
    if (errno == EEXIST) return Fail(kErrorAlreadyExists);
    return FailFromErrno(path.c_str());
  }
  return true;
}

bool RemoveDirectory(const char* name) {
  NativePath path(name);
  if (!path.ok) return false;
  if (::rmdir(path.c_str()) != 0) {
    const int error = errno;
    struct stat status;
    if (error == ENOTDIR && ::lstat(path.c_str(), &status) == 0 && !S_ISDIR(status.st_mode)) {
      return Fail(kErrorNotADirectory);
    }
    errno = error;
    return FailFromErrno(path.c_str());
  }
  return true;
}

bool MoveFile(const char* oldName, const char* newName) {
  NativePath from(oldName);
  if (!from.ok) return false;
  NativePath to(newName);
  if (!to.ok) return false;
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno == EINVAL || errno == ENOSYS) {
    // A file system without the no-replace rename: check, then rename.
    struct stat status;
    if (::lstat(to.c_str(), &status) == 0) return Fail(kErrorAlreadyExists);
    if (::rename(from.c_str(), to.c_str()) == 0) return true;
  }
  const int error = errno;
  if (error == EEXIST) return Fail(kErrorAlreadyExists);
  // ENOENT can stem from either name; Windows blames the missing source first.
  struct stat status;
  if (error == ENOENT && ::lstat(from.c_str(), &status) != 0) return FailFromErrno(from.c_str());
  // Linux renames within one file system only. Windows would copy a file to
  // another volume; here the move fails with "not same device" instead.
  return Fail(posix::ErrorFromErrno(error, to.c_str()));
}

bool MoveFileReplacing(const char* oldName, const char* newName) {
  NativePath from(oldName);
  if (!from.ok) return false;
  NativePath to(newName);
  if (!to.ok) return false;
  struct stat source;
  if (::lstat(from.c_str(), &source) != 0) return FailFromErrno(from.c_str());
  // Windows replaces files only, and a read-only one not at all.
  struct stat target;
  if (::lstat(to.c_str(), &target) == 0 && (S_ISDIR(target.st_mode) || IsReadOnlyFile(target))) {
    return Fail(kErrorAccessDenied);
  }
  if (::rename(from.c_str(), to.c_str()) == 0) return true;
  return Fail(posix::ErrorFromErrno(errno, to.c_str()));
}

}  // namespace lbx::platform
