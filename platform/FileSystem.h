// Files, folders and directory entries as the rest of lbx sees them.
//
// Every name handed to these functions is an 8-bit ANSI (Windows-1252) path that
// uses the backslash as its separator. The Windows layer passes it to the
// A-variants of the Win32 calls unchanged; the POSIX layer converts it to a UTF-8
// slash path at this boundary (docs/linux-mapping.md describes what each Windows
// notion means on Linux).
#pragma once

#include <cstdint>

namespace lbx::platform {

// An open file. kInvalidFileHandle (all bits set) means that nothing is open.
using FileHandle = std::intptr_t;
inline constexpr FileHandle kInvalidFileHandle = -1;

// File attribute bits, with the values the Win32 API and the archive format use.
inline constexpr std::uint32_t kAttributeReadOnly = 0x01;
inline constexpr std::uint32_t kAttributeHidden = 0x02;
inline constexpr std::uint32_t kAttributeSystem = 0x04;
inline constexpr std::uint32_t kAttributeDirectory = 0x10;
inline constexpr std::uint32_t kAttributeArchive = 0x20;
inline constexpr std::uint32_t kAttributeNormal = 0x80;
// GetFileAttributes result for a name that does not exist.
inline constexpr std::uint32_t kInvalidAttributes = 0xFFFFFFFFu;

// A point in time: 100-nanosecond intervals since 1601-01-01, split into halves
// like the Win32 FILETIME. Whether it is UTC or local time depends on the caller.
struct FileTime {
  std::uint32_t lowDateTime;
  std::uint32_t highDateTime;
};

// A directory entry, laid out exactly like WIN32_FIND_DATAA (320 bytes), because
// the extractor's replace query hands this record to its callbacks.
struct FindData {
  std::uint32_t fileAttributes;
  FileTime creationTime;
  FileTime lastAccessTime;
  FileTime lastWriteTime;
  std::uint32_t fileSizeHigh;
  std::uint32_t fileSizeLow;
  std::uint32_t reserved0;
  std::uint32_t reserved1;
  char fileName[260];
  char alternateFileName[14];
};
static_assert(sizeof(FindData) == 320, "FindData must keep the WIN32_FIND_DATAA layout");

enum class FileAccess : std::uint32_t { Read = 1, Write = 2, ReadWrite = 3 };
// What other openers of the same file may do while it is open.
enum class FileShare : std::uint32_t { Read = 1, Write = 2, ReadWrite = 3 };
enum class FileCreation : std::uint32_t {
  OpenExisting,  // fails when the file is missing
  CreateAlways,  // creates, or truncates an existing file
  CreateNew,     // creates; fails (error 80) when the name exists, also as a link
};
enum class SeekOrigin : std::uint32_t { Begin = 0, Current = 1, End = 2 };

// Opens or creates a file; newFileAttributes apply only when a file is created.
FileHandle OpenFile(const char* name, FileAccess access, FileShare share, FileCreation creation,
                    std::uint32_t newFileAttributes);
bool CloseFile(FileHandle file);
// The new position, or -1 on error.
std::int64_t SeekFile(FileHandle file, std::int64_t distance, SeekOrigin origin);
// The file's size, or -1 on error.
std::int64_t GetFileSize(FileHandle file);
// Reads up to count bytes; *done receives the count read (0 at the end of the file).
bool ReadFile(FileHandle file, void* buffer, std::uint32_t count, std::uint32_t* done);
bool WriteFile(FileHandle file, const void* buffer, std::uint32_t count, std::uint32_t* done);
// Sets any of the three times (a null pointer leaves that time as it is). Times are UTC.
bool SetFileTimes(FileHandle file, const FileTime* creation, const FileTime* lastAccess,
                  const FileTime* lastWrite);
bool GetFileTimes(FileHandle file, FileTime* creation, FileTime* lastAccess, FileTime* lastWrite);

bool DeleteFile(const char* name);
bool SetFileAttributes(const char* name, std::uint32_t attributes);
// The attribute bits, or kInvalidAttributes when the name does not exist.
std::uint32_t GetFileAttributes(const char* name);
bool CreateDirectory(const char* name);
bool RemoveDirectory(const char* name);
// Renames a file or folder; fails when newName exists.
bool MoveFile(const char* oldName, const char* newName);
// Renames the file oldName to newName, replacing a file of that name in one
// step (MoveFileEx with MOVEFILE_REPLACE_EXISTING): whoever opens newName finds
// either the old file or the new one, never a part. Both names must lie on one
// volume. Fails with "access denied" when newName is a folder or a read-only file.
bool MoveFileReplacing(const char* oldName, const char* newName);
// True when name itself (not what it points to) is a symbolic link; on Windows
// also a junction or mount point (a reparse point that names another place).
// False for a missing name and for ordinary files and folders. The extractor
// refuses to write through such a name, so an archive cannot reach outside its
// target folder by way of a link that already stands inside it.
bool IsSymbolicLink(const char* name);

// The error number of the last failing call of this layer, with Win32 values
// (2 file not found, 3 path not found, 5 access denied, 80 file exists, ...).
std::uint32_t GetLastError();

// The GetLastError values that callers and the Linux layer name.
inline constexpr std::uint32_t kErrorFileNotFound = 2;
inline constexpr std::uint32_t kErrorPathNotFound = 3;
inline constexpr std::uint32_t kErrorTooManyOpenFiles = 4;
inline constexpr std::uint32_t kErrorAccessDenied = 5;
inline constexpr std::uint32_t kErrorInvalidHandle = 6;
inline constexpr std::uint32_t kErrorNotEnoughMemory = 8;
inline constexpr std::uint32_t kErrorNotSameDevice = 17;
inline constexpr std::uint32_t kErrorNoMoreFiles = 18;
inline constexpr std::uint32_t kErrorWriteProtect = 19;
inline constexpr std::uint32_t kErrorGeneralFailure = 31;
inline constexpr std::uint32_t kErrorSharingViolation = 32;
inline constexpr std::uint32_t kErrorFileExists = 80;
inline constexpr std::uint32_t kErrorInvalidParameter = 87;
inline constexpr std::uint32_t kErrorDiskFull = 112;
inline constexpr std::uint32_t kErrorInsufficientBuffer = 122;
inline constexpr std::uint32_t kErrorInvalidName = 123;
inline constexpr std::uint32_t kErrorNegativeSeek = 131;
inline constexpr std::uint32_t kErrorDirectoryNotEmpty = 145;
inline constexpr std::uint32_t kErrorAlreadyExists = 183;
inline constexpr std::uint32_t kErrorFileNameTooLong = 206;
inline constexpr std::uint32_t kErrorFileTooLarge = 223;
inline constexpr std::uint32_t kErrorNotADirectory = 267;
inline constexpr std::uint32_t kErrorIoDevice = 1117;

// Directory search. The pattern is a folder path followed by a last element that
// may hold the wildcards "*" and "?" ("C:\dir\*" lists the folder). The entries
// "." and ".." are reported as Windows reports them.
using FindHandle = std::intptr_t;
inline constexpr FindHandle kInvalidFindHandle = -1;
FindHandle FindFirstFile(const char* pattern, FindData* entry);
bool FindNextFile(FindHandle search, FindData* entry);
bool FindClose(FindHandle search);

}  // namespace lbx::platform
