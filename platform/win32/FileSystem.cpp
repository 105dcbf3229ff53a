// Files, folders and directory search on Windows: each function is one call of
// the Win32 A-API with lbx's types converted at the edge.
#include "platform/FileSystem.h"

#include "platform/win32/Win32Api.h"

namespace lbx::platform {
namespace {

HANDLE ToHandle(FileHandle file) { return reinterpret_cast<HANDLE>(file); }

FILETIME ToWin32(const FileTime& time) {
  FILETIME out;
  out.dwLowDateTime = time.lowDateTime;
  out.dwHighDateTime = time.highDateTime;
  return out;
}

FileTime FromWin32(const FILETIME& time) {
  return FileTime{time.dwLowDateTime, time.dwHighDateTime};
}

// The layouts match; the fields are copied one by one all the same, so that the
// record never depends on how the two structures are packed.
void FromWin32(const WIN32_FIND_DATAA& in, FindData* out) {
  out->fileAttributes = in.dwFileAttributes;
  out->creationTime = FromWin32(in.ftCreationTime);
  out->lastAccessTime = FromWin32(in.ftLastAccessTime);
  out->lastWriteTime = FromWin32(in.ftLastWriteTime);
  out->fileSizeHigh = in.nFileSizeHigh;
  out->fileSizeLow = in.nFileSizeLow;
  out->reserved0 = in.dwReserved0;
  out->reserved1 = in.dwReserved1;
  // The loops below take their bounds from the destination but read the source with the same
  // index, so the sizes must agree. The arrays are copied whole, terminator included.
  static_assert(sizeof(out->fileName) == sizeof(in.cFileName));
  static_assert(sizeof(out->alternateFileName) == sizeof(in.cAlternateFileName));
  for (unsigned i = 0; i < sizeof(out->fileName); ++i) out->fileName[i] = in.cFileName[i];
  for (unsigned i = 0; i < sizeof(out->alternateFileName); ++i) {
    out->alternateFileName[i] = in.cAlternateFileName[i];
  }
}

// OpenExisting fails when the file is missing, CreateAlways empties a file that is there, and
// CreateNew fails if the name is taken.
DWORD ToCreationDisposition(FileCreation creation) {
  switch (creation) {
    case FileCreation::OpenExisting: return OPEN_EXISTING;
    case FileCreation::CreateAlways: return CREATE_ALWAYS;
    case FileCreation::CreateNew: return CREATE_NEW;
  }
  // Reached only by a value outside the enumeration; opening an existing file neither creates nor
  // empties anything.
  return OPEN_EXISTING;
}

}  // namespace

// Access and share are bit sets, tested bit by bit, so a value with both bits asks for reading and
// writing. The null security attributes keep the handle from being inherited by child processes.
FileHandle OpenFile(const char* name, FileAccess access, FileShare share, FileCreation creation,
                    std::uint32_t newFileAttributes) {
  DWORD desired = 0;
  if ((static_cast<std::uint32_t>(access) & static_cast<std::uint32_t>(FileAccess::Read)) != 0) {
    desired |= GENERIC_READ;
  }
  if ((static_cast<std::uint32_t>(access) & static_cast<std::uint32_t>(FileAccess::Write)) != 0) {
    desired |= GENERIC_WRITE;
  }
  // If neither share bit is set, the mode stays 0 and other attempts to open the file fail until
  // this handle is closed.
  DWORD shareMode = 0;
  if ((static_cast<std::uint32_t>(share) & static_cast<std::uint32_t>(FileShare::Read)) != 0) {
    shareMode |= FILE_SHARE_READ;
  }
  if ((static_cast<std::uint32_t>(share) & static_cast<std::uint32_t>(FileShare::Write)) != 0) {
    shareMode |= FILE_SHARE_WRITE;
  }
  // Zero stands for no special attributes. They matter when a file is created; opening an existing
  // one leaves its attributes alone.
  const DWORD attributes = newFileAttributes != 0 ? newFileAttributes : FILE_ATTRIBUTE_NORMAL;
  HANDLE handle = ::CreateFileA(name, desired, shareMode, nullptr, ToCreationDisposition(creation),
                                attributes, nullptr);
  // CreateFileA signals failure with INVALID_HANDLE_VALUE, not null, so a null test would miss it.
  if (handle == INVALID_HANDLE_VALUE) return kInvalidFileHandle;
  return reinterpret_cast<FileHandle>(handle);
}

bool CloseFile(FileHandle file) { return ::CloseHandle(ToHandle(file)) != 0; }

// Returns the new position from the start of the file, or -1 on failure. The origin's number is
// passed on unchanged, so the enumeration has to match FILE_BEGIN 0, FILE_CURRENT 1 and FILE_END
// 2. Moving by -10 from the end of a 100-byte file gives 90.
std::int64_t SeekFile(FileHandle file, std::int64_t distance, SeekOrigin origin) {
  LARGE_INTEGER move;
  move.QuadPart = distance;
  LARGE_INTEGER position;
  if (!::SetFilePointerEx(ToHandle(file), move, &position, static_cast<DWORD>(origin))) return -1;
  return position.QuadPart;
}

std::int64_t GetFileSize(FileHandle file) {
  LARGE_INTEGER size;
  if (!::GetFileSizeEx(ToHandle(file), &size)) return -1;
  return size.QuadPart;
}

// At the end of a file the call succeeds with a count of 0, so the result alone does not tell that
// data arrived; the caller has to look at the count.
bool ReadFile(FileHandle file, void* buffer, std::uint32_t count, std::uint32_t* done) {
  DWORD read = 0;
  const BOOL ok = ::ReadFile(ToHandle(file), buffer, count, &read, nullptr);
  if (done != nullptr) *done = read;
  return ok != 0;
}

bool WriteFile(FileHandle file, const void* buffer, std::uint32_t count, std::uint32_t* done) {
  DWORD written = 0;
  const BOOL ok = ::WriteFile(ToHandle(file), buffer, count, &written, nullptr);
  if (done != nullptr) *done = written;
  return ok != 0;
}

bool SetFileTimes(FileHandle file, const FileTime* creation, const FileTime* lastAccess,
                  const FileTime* lastWrite) {
  // Entries for null arguments stay uninitialised, which is harmless because the call below gets a
  // null pointer in their place. Windows leaves those times unchanged.
  FILETIME times[3];
  if (creation != nullptr) times[0] = ToWin32(*creation);
  if (lastAccess != nullptr) times[1] = ToWin32(*lastAccess);
  if (lastWrite != nullptr) times[2] = ToWin32(*lastWrite);
  return ::SetFileTime(ToHandle(file), creation != nullptr ? &times[0] : nullptr,
                       lastAccess != nullptr ? &times[1] : nullptr,
                       lastWrite != nullptr ? &times[2] : nullptr) != 0;
}

bool GetFileTimes(FileHandle file, FileTime* creation, FileTime* lastAccess, FileTime* lastWrite) {
  // All three times are fetched whatever was asked for; on failure none of the caller's records is
  // touched.
  FILETIME times[3];
  if (!::GetFileTime(ToHandle(file), &times[0], &times[1], &times[2])) return false;
  if (creation != nullptr) *creation = FromWin32(times[0]);
  if (lastAccess != nullptr) *lastAccess = FromWin32(times[1]);
  if (lastWrite != nullptr) *lastWrite = FromWin32(times[2]);
  return true;
}

bool DeleteFile(const char* name) { return ::DeleteFileA(name) != 0; }

bool SetFileAttributes(const char* name, std::uint32_t attributes) {
  return ::SetFileAttributesA(name, attributes) != 0;
}

// Failure gives INVALID_FILE_ATTRIBUTES, which has all bits set. Compare with it before testing
// single attributes, or a missing file seems to have each of them.
std::uint32_t GetFileAttributes(const char* name) { return ::GetFileAttributesA(name); }

bool CreateDirectory(const char* name) { return ::CreateDirectoryA(name, nullptr) != 0; }

// Works only on an empty directory.
bool RemoveDirectory(const char* name) { return ::RemoveDirectoryA(name) != 0; }

// Does not replace: the call fails when the new name already exists.
bool MoveFile(const char* oldName, const char* newName) {
  return ::MoveFileA(oldName, newName) != 0;
}

bool MoveFileReplacing(const char* oldName, const char* newName) {
  // Windows refuses to replace a folder or a read-only file; Wine would
  // replace both, so they are refused here first.
  const DWORD target = ::GetFileAttributesA(newName);
  if (target != INVALID_FILE_ATTRIBUTES && (target & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) != 0) {
    ::SetLastError(ERROR_ACCESS_DENIED);
    return false;
  }
  return ::MoveFileExA(oldName, newName, MOVEFILE_REPLACE_EXISTING) != 0;
}

// The code belongs to the calling thread and later system calls can overwrite it, so read it
// directly after the function that failed.
std::uint32_t GetLastError() { return ::GetLastError(); }

// The first match is already in the entry on return, so a loop must use it before calling
// FindNextFile. The handle is a search handle, to be closed with FindClose and not CloseFile.
// Without a match the entry stays untouched.
FindHandle FindFirstFile(const char* pattern, FindData* entry) {
  WIN32_FIND_DATAA data;
  HANDLE search = ::FindFirstFileA(pattern, &data);
  if (search == INVALID_HANDLE_VALUE) return kInvalidFindHandle;
  FromWin32(data, entry);
  return reinterpret_cast<FindHandle>(search);
}

bool FindNextFile(FindHandle search, FindData* entry) {
  WIN32_FIND_DATAA data;
  // False means either the end of the listing or an error; GetLastError gives ERROR_NO_MORE_FILES
  // for the former.
  if (!::FindNextFileA(reinterpret_cast<HANDLE>(search), &data)) return false;
  FromWin32(data, entry);
  return true;
}

bool FindClose(FindHandle search) { return ::FindClose(reinterpret_cast<HANDLE>(search)) != 0; }

}  // namespace lbx::platform
