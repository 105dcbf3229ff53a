// File helpers over the platform layer. Each turns one platform call into the
// result convention the rest of the program tests for: the invalid handle, -1,
// 0/1, or 0 and the platform's error number.
#include "startup/FileHelpers.h"

#include <cstring>

#include "platform/Time.h"
#include "startup/BoundedText.h"
#include "startup/PathHelpers.h"

namespace lbx {
namespace {

// Win32 ERROR_INVALID_PARAMETER, for a failure the platform left without a number.
constexpr std::uint32_t kErrorInvalidParameter = 87;

std::uint32_t LastErrorOrInvalid() {
  std::uint32_t error = platform::GetLastError();
  return error != 0 ? error : kErrorInvalidParameter;
}

}  // namespace

FileHandle FileOpen(const char* name, const char* mode) {
  if (name == nullptr || mode == nullptr) return kInvalidFileHandle;
  using platform::FileAccess;
  using platform::FileCreation;
  using platform::FileShare;
  FileAccess access;
  FileShare share;
  FileCreation creation;
  switch (mode[0]) {
    case 'a':
      access = FileAccess::ReadWrite;
      share = FileShare::ReadWrite;
      creation = FileCreation::OpenExisting;
      break;
    case 'b':
      access = FileAccess::ReadWrite;
      share = FileShare::ReadWrite;
      creation = FileCreation::CreateAlways;
      break;
    case 'r':
      access = FileAccess::Read;
      share = FileShare::ReadWrite;
      creation = FileCreation::OpenExisting;
      break;
    case 'v':
      access = FileAccess::Write;
      share = FileShare::Read;
      creation = FileCreation::OpenExisting;
      break;
    case 'w':
      access = FileAccess::Write;
      share = FileShare::Read;
      creation = FileCreation::CreateAlways;
      break;
    default:
      return kInvalidFileHandle;
  }
  return platform::OpenFile(name, access, share, creation, platform::kAttributeArchive);
}

int FileClose(FileHandle file) {
  // On Windows the invalid handle doubles as the current-process pseudo-handle,
  // which CloseHandle "closes" successfully; nothing was open, so report 0.
  if (file == kInvalidFileHandle) return 0;
  return platform::CloseFile(file) ? 1 : 0;
}

std::int64_t FileSeek(FileHandle file, std::int64_t distance, SeekOrigin origin) {
  std::int64_t position = platform::SeekFile(file, distance, origin);
  return position < 0 ? -1 : position;
}

std::int64_t FileGetSize(FileHandle file) {
  std::int64_t size = platform::GetFileSize(file);
  return size < 0 ? -1 : size;
}

std::int64_t FileTell(FileHandle file) { return FileSeek(file, 0, SeekOrigin::Current); }

std::int64_t FileRead(FileHandle file, void* buffer, std::uint32_t count) {
  std::uint32_t done = 0;
  if (!platform::ReadFile(file, buffer, count, &done)) return -1;
  return done;
}

std::int64_t FileWrite(FileHandle file, const void* buffer, std::uint32_t count) {
  std::uint32_t done = 0;
  if (!platform::WriteFile(file, buffer, count, &done)) return -1;
  return done;
}

int FileDelete(const char* name) { return name != nullptr && platform::DeleteFile(name) ? 1 : 0; }

std::uint32_t FileSetAttributes(const char* name, std::uint32_t attributes) {
  if (name == nullptr) return kErrorInvalidParameter;
  return platform::SetFileAttributes(name, attributes) ? 0 : LastErrorOrInvalid();
}

std::uint32_t FileResetAttributes(const char* name) { return FileSetAttributes(name, platform::kAttributeArchive); }

std::uint32_t FileSetDosTime(FileHandle file, std::uint16_t dosDate, std::uint16_t dosTime) {
  FileTime local{};
  FileTime utc{};
  // A date the conversion rejects sets nothing, rather than a time made of garbage.
  if (!platform::DosDateTimeToFileTime(dosDate, dosTime, &local) || !platform::LocalFileTimeToFileTime(&local, &utc)) {
    return LastErrorOrInvalid();
  }
  return FileSetTimes(file, &utc, &utc, &utc);
}

std::uint32_t FileSetTimes(FileHandle file, const FileTime* creation, const FileTime* lastAccess,
                           const FileTime* lastWrite) {
  return platform::SetFileTimes(file, creation, lastAccess, lastWrite) ? 0 : LastErrorOrInvalid();
}

int FileFindFirst(const char* name, FindData* entry) {
  if (name == nullptr) return 0;
  FindData scratch;
  platform::FindHandle search = platform::FindFirstFile(name, entry != nullptr ? entry : &scratch);
  if (search == platform::kInvalidFindHandle) return 0;
  platform::FindClose(search);
  return 1;
}

int IsDirectory(const char* name) {
  if (name == nullptr) return 0;
  std::uint32_t attributes = platform::GetFileAttributes(name);
  return attributes != platform::kInvalidAttributes && (attributes & platform::kAttributeDirectory) != 0 ? 1 : 0;
}

int IsExistingFile(const char* name) {
  if (name == nullptr) return 0;
  std::uint32_t attributes = platform::GetFileAttributes(name);
  return attributes != platform::kInvalidAttributes && (attributes & platform::kAttributeDirectory) == 0 ? 1 : 0;
}

int CreateDirectoryPath(const char* path) {
  if (path == nullptr) return 0;
  char work[kPathSize];
  BoundedCopy(work, kPathSize, path);
  RemoveTrailingBackslash(work);
  if (IsDirectory(work) != 0) return 1;

  // The first level below the root: past "X:\name" (the 2nd backslash), or for a
  // server path past "\\server\share\name" (the 5th), since a server and its
  // share cannot be created.
  int level = std::strstr(work, "\\\\") != nullptr ? 5 : 2;
  std::uint32_t length = static_cast<std::uint32_t>(std::strlen(work));
  for (;; ++level) {
    std::uint32_t end = NthBackslashIndex(work, level);
    char kept = work[end];
    work[end] = '\0';
    // (Made meanwhile by someone else counts as made.)
    bool present = IsDirectory(work) != 0 || platform::CreateDirectory(work) || IsDirectory(work) != 0;
    work[end] = kept;
    if (!present) return 0;
    if (end >= length) return 1;
  }
}

FileHandle CreateFileForWriting(const char* path) {
  if (path == nullptr) return kInvalidFileHandle;
  char folder[kPathSize];
  CopyDirectoryPart(path, folder, kPathSize);
  // A bare name lives in the current folder, which exists; there is nothing to create.
  if (folder[0] != '\0' && CreateDirectoryPath(folder) == 0) return kInvalidFileHandle;
  if (IsExistingFile(path) != 0) FileResetAttributes(path);
  return FileOpen(path, "wb");
}

FileHandle CreateFileBeside(const char* path, bool readToo, char* temporary, std::uint32_t size) {
  if (path == nullptr || temporary == nullptr || size == 0) return kInvalidFileHandle;
  char suffix[] = ".~lbx\0";
  for (char attempt = '0'; attempt <= '9'; ++attempt) {
    suffix[5] = attempt == '0' ? '\0' : attempt;
    // A name cut to fit would be another file's name.
    if (BoundedCopy(temporary, size, path) != 0 || BoundedAppend(temporary, size, suffix) != 0) break;
    const FileHandle file = platform::OpenFile(
        temporary, readToo ? platform::FileAccess::ReadWrite : platform::FileAccess::Write,
        readToo ? platform::FileShare::ReadWrite : platform::FileShare::Read, platform::FileCreation::CreateNew,
        platform::kAttributeArchive);
    if (file != kInvalidFileHandle) return file;
    const std::uint32_t error = platform::GetLastError();
    if (error != platform::kErrorFileExists && error != platform::kErrorAlreadyExists) break;
  }
  temporary[0] = '\0';
  return kInvalidFileHandle;
}

int FileReplaceWith(const char* path, const char* temporary) {
  if (path == nullptr || temporary == nullptr) return 0;
  return platform::MoveFileReplacing(temporary, path) ? 1 : 0;
}

}  // namespace lbx
