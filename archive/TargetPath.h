// Where an entry is written: the target path built from the target folder and
// the entry's name, and the check that it stays inside the target folder.
#pragma once

#include <cstdint>

namespace lbx {

// out = targetFolder followed by the entry name (only its file name part when
// useStoredPaths is false; without basePath when the name begins with it),
// with control characters and ? * > < " | replaced by '_' from the second
// character on. out has size bytes (272). Returns 1 when nothing was replaced.
int BuildTargetPath(const char* name, const char* targetFolder, const char* basePath, bool useStoredPaths,
                    char* out, std::uint32_t size);

// The part of the check that needs no file system: the rest of targetPath
// after targetFolder holds no step that leads upwards (a component made only
// of dots and spaces with at least two dots, which Windows may read as ".."),
// no component that Windows opens as a device (CON, PRN, AUX, NUL, COM1-9,
// LPT1-9, in any case, with any extension and trailing dots or spaces) and,
// below an empty target folder, is not absolute or drive-relative. The rules
// are Windows' on every build, so an archive extracts alike everywhere.
bool TargetNameStaysInside(const char* targetFolder, const char* targetPath);

// The whole check made before anything is created, changed or deleted at
// targetPath: TargetNameStaysInside, and no component below the target folder
// that already exists is a symbolic link or junction (such a component could
// lead anywhere). The target folder itself is the caller's choice and is not
// examined.
bool TargetStaysInside(const char* targetFolder, const char* targetPath);

}  // namespace lbx
