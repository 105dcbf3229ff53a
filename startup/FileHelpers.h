// File helpers: one platform call each, with fixed result conventions (the invalid
// handle, -1, 0 or 1) that the whole program relies on. Nothing here throws.
#pragma once

#include <cstdint>

#include "platform/FileSystem.h"

namespace lbx {

using platform::FileHandle;
using platform::FileTime;
using platform::FindData;
using platform::kInvalidFileHandle;
using platform::SeekOrigin;

// Opens by the first character of mode: "a" read/write existing, "b" read/write
// created or truncated, "r" read existing, "v" write existing, "w" write created
// or truncated. Any other mode gives the invalid handle without touching the file.
FileHandle FileOpen(const char* name, const char* mode);
// 1 when closed, else 0.
int FileClose(FileHandle file);
// The new position, or -1.
std::int64_t FileSeek(FileHandle file, std::int64_t distance, SeekOrigin origin);
std::int64_t FileGetSize(FileHandle file);
std::int64_t FileTell(FileHandle file);
// Bytes transferred (0 at the end of the file for a read), or -1 on error.
std::int64_t FileRead(FileHandle file, void* buffer, std::uint32_t count);
std::int64_t FileWrite(FileHandle file, const void* buffer, std::uint32_t count);
// 1 when deleted, else 0.
int FileDelete(const char* name);
// 0, or the platform's error number.
std::uint32_t FileSetAttributes(const char* name, std::uint32_t attributes);
// Leaves only the "archive" attribute (clears read-only, hidden and system).
std::uint32_t FileResetAttributes(const char* name);
// Sets all three times from a DOS date and time taken as local time; 0 or the error number.
std::uint32_t FileSetDosTime(FileHandle file, std::uint16_t dosDate, std::uint16_t dosTime);
// Each time may be null (left as it is); 0 or the error number.
std::uint32_t FileSetTimes(FileHandle file, const FileTime* creation, const FileTime* lastAccess,
                           const FileTime* lastWrite);
// 1 and the entry filled when the name exists, else 0; the search is closed at once.
int FileFindFirst(const char* name, FindData* entry);
int IsDirectory(const char* name);
int IsExistingFile(const char* name);

// Creates every missing folder of path from the top down; 1 on success, else 0.
int CreateDirectoryPath(const char* path);
// Creates the folders of path, clears the attributes of an existing file and
// opens it with "wb"; the invalid handle on failure.
FileHandle CreateFileForWriting(const char* path);

// A file written in place of an existing one goes under a temporary name
// beside it first, so that an unfinished run leaves the old file as it was.
// CreateFileBeside creates a new file named path + ".~lbx" (".~lbx1" to
// ".~lbx9" when that name is taken), for writing and, with readToo, for
// reading as well, and puts its name into temporary (size bytes). The invalid
// handle, and an empty temporary, when no such name fits into size or the
// platform refuses.
FileHandle CreateFileBeside(const char* path, bool readToo, char* temporary, std::uint32_t size);
// Puts the finished file temporary in the place of path, replacing a file of
// that name in one step; 1 on success, else 0 (temporary is then left as it is).
int FileReplaceWith(const char* path, const char* temporary);

}  // namespace lbx
