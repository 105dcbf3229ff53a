// Collects what "lbx a" stores: the files and folders named on the command
// line, folders with everything below them, each with the name it gets in the
// archive, its attributes and its times.
//
// Stored names are relative to the argument that named them: "C:\work\docs"
// stores "docs", "docs\a.txt", ...; an argument with wildcards in its last
// element ("src\*.h") stores the matches by their own names; "." or a root
// stores the folder's contents without a prefix. Names are ANSI with
// backslashes, like every path in lbx.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/FileSystem.h"
#include "startup/ResultCode.h"

namespace lbx {

struct SourceItem {
  std::string sourcePath;  // where it is read from
  std::string storedName;  // the name in the archive
  bool isFolder = false;
  std::uint32_t attributes = 0;  // read-only, hidden, system, archive; 0x10 for a folder
  std::uint32_t dosDateTime = 0; // last write, local time
  platform::FileTime creationTime{};
  platform::FileTime lastAccessTime{};
  platform::FileTime lastWriteTime{};  // the three exact times, UTC
  std::uint64_t size = 0;
};

struct SourceScanResult {
  std::vector<SourceItem> items;  // a folder comes before its contents
  std::string failedPath;         // the argument or file that made the scan fail
  std::vector<std::string> skippedLinks;  // links to folders, which are not followed
};

// Scans every argument in order. A name that appears twice (the same file
// through two arguments) is stored once. skip, when given, receives the full
// path of every candidate and leaves out those for which it returns true (the
// archive being written). 28002 with failedPath when an argument names nothing
// or a file cannot be read.
ResultCode ScanSources(const std::vector<std::string>& arguments,
                       const std::function<bool(const std::string& fullPath)>& skip, SourceScanResult* result);

// The full form of a path: relative paths are taken from the current folder;
// "." and ".." elements are resolved; separators become single backslashes.
std::string FullPath(const std::string& path);

// The DOS date (high half) and time (low half), local time, of a UTC time;
// times the DOS format cannot hold give 1980-01-01 00:00.
std::uint32_t DosDateTimeOf(const platform::FileTime& utc);

}  // namespace lbx
