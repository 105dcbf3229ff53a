/*
 * Walks the command line's arguments depth first and appends one item per file or folder, carrying
 * the path to read and the name to store side by side. Argument tidies a path and ends in Add for
 * a plain name or in Matches for a listing; Matches calls Add for each entry, and Add calls
 * Matches again for a folder. One Scanner serves all arguments, so its set of stored names catches
 * duplicates between them. The first failure stops the scan and leaves the items collected so far
 * in the result.
 */
#include "packer/SourceScan.h"

#include <cstring>
#include <set>

#include "platform/System.h"
#include "platform/Time.h"
#include "startup/BoundedText.h"
#include "startup/FileHelpers.h"
#include "startup/PathHelpers.h"

namespace lbx {

namespace {

// The attribute bits an extraction can give back to a file.
constexpr std::uint32_t kKeptAttributes = platform::kAttributeReadOnly | platform::kAttributeHidden |
                                          platform::kAttributeSystem | platform::kAttributeArchive;
// A DOS date holds the years since 1980 from bit 9, the month from bit 5 and the day from bit 0,
// so January 1st is 0x21 and the whole value 0x00210000.
constexpr std::uint32_t kEarliestDosDateTime = (1u << 5 | 1u) << 16;  // 1980-01-01 00:00

bool HasWildcards(const std::string& text) { return text.find_first_of("*?") != std::string::npos; }

std::string Upper(const std::string& text) {
  std::string upper = text;
  UpperCase(upper.data());
  return upper;
}

// Splits "dir\name" into "dir\" and "name" by the path rules (drive colons included).
std::string FolderOf(const std::string& path) {
  return path.substr(0, static_cast<std::size_t>(FileNamePart(path.c_str()) - path.c_str()));
}

std::string LastElement(const std::string& path) { return FileNamePart(path.c_str()); }

// An empty folder gives the bare name, which is how items without a prefix get their stored names.
// Nothing is inserted after a drive colon: "C:" and "a" give "C:a", still relative to that drive's
// current folder.
std::string Join(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  const char last = folder.back();
  return last == '\\' || last == ':' ? folder + name : folder + "\\" + name;
}

// Keeps a reference to skip and a pointer to the result, so both must outlive the scanner.
class Scanner {
 public:
  Scanner(const std::function<bool(const std::string&)>& skip, SourceScanResult* result)
      : skip_(skip), result_(result) {}

  ResultCode Argument(std::string argument) {
    SlashesToBackslashes(argument.data());
    // "docs\" names the folder docs; a root keeps its backslash.
    while (argument.size() > 1 && argument.back() == '\\' && !IsRootPath(argument.c_str()) &&
           !(argument.size() == 3 && argument[1] == ':')) {
      argument.pop_back();
    }
    const std::string last = LastElement(argument);
    // Only the last element is tested for wildcards. The folder part is put back in front of each
    // match for reading, while the empty prefix keeps it out of the stored names.
    if (HasWildcards(last)) return Matches(FolderOf(argument), argument, "");
    // These arguments have no name of their own to store, so the folder itself gets no item and
    // its entries are listed directly: "." becomes the pattern ".\*".
    if (last.empty() || last == "." || last == ".." || IsRootPath(argument.c_str())) {
      if (!IsDirectory(argument.c_str())) return Failed(argument);
      return Matches(argument, Join(argument, "*"), "");
    }
    platform::FindData found;
    if (!FileFindFirst(argument.c_str(), &found)) return Failed(argument);
    return Add(argument, last, found);
  }

 private:
  ResultCode Failed(const std::string& path) {
    result_->failedPath = path;
    return kResultFileAccess;
  }

  // Every entry that pattern finds in folder, stored below storedPrefix.
  ResultCode Matches(const std::string& folder, const std::string& pattern, const std::string& storedPrefix) {
    platform::FindData entry;
    const platform::FindHandle search = platform::FindFirstFile(pattern.c_str(), &entry);
    if (search == platform::kInvalidFindHandle) {
      // An empty folder lists nothing, which is no failure; a pattern of the
      // command line that matches nothing is.
      return storedPrefix.empty() ? Failed(pattern) : kResultOk;
    }
    // The listing is read to its end and the search closed before any entry is added, so the
    // recursion through Add does not hold one open search per folder level.
    std::vector<platform::FindData> entries;
    do {
      // Following "." or ".." would list the same folder or its parent again without end.
      if (std::strcmp(entry.fileName, ".") != 0 && std::strcmp(entry.fileName, "..") != 0) entries.push_back(entry);
    } while (platform::FindNextFile(search, &entry));
    platform::FindClose(search);
    for (const platform::FindData& found : entries) {
      const ResultCode added = Add(Join(folder, found.fileName), Join(storedPrefix, found.fileName), found);
      if (added != kResultOk) return added;
    }
    return kResultOk;
  }

  ResultCode Add(const std::string& source, const std::string& stored, const platform::FindData& found) {
    // Tested before the name is recorded, so a skipped candidate does not claim its stored name. A
    // skipped folder also leaves out everything below it, as its listing is never started.
    if (skip_ && skip_(FullPath(source))) return kResultOk;
    const bool folder = (found.fileAttributes & platform::kAttributeDirectory) != 0;
    if (folder && platform::IsSymbolicLink(source.c_str())) {
      // A link could lead back up the tree, or out of it.
      result_->skippedLinks.push_back(source);
      return kResultOk;
    }
    // Names are compared in upper case, so "Docs\a.txt" and "docs\A.TXT" count as one; the first
    // to arrive keeps the name.
    if (!seen_.insert(Upper(stored)).second) return kResultOk;

    SourceItem item;
    item.sourcePath = source;
    item.storedName = stored;
    item.isFolder = folder;
    // kKeptAttributes has no directory bit, so it is added back for folders.
    item.attributes = (found.fileAttributes & kKeptAttributes) | (folder ? platform::kAttributeDirectory : 0);
    item.creationTime = found.creationTime;
    item.lastAccessTime = found.lastAccessTime;
    item.lastWriteTime = found.lastWriteTime;
    if (!folder) {
      item.size = (static_cast<std::uint64_t>(found.fileSizeHigh) << 32) | found.fileSizeLow;
      // The times of the open file, as the file system keeps them for it.
      const FileHandle file = FileOpen(source.c_str(), "rb");
      // Opening each file also finds one that cannot be read during the scan, and failedPath then
      // names that file rather than the argument.
      if (file == kInvalidFileHandle) return Failed(source);
      platform::GetFileTimes(file, &item.creationTime, &item.lastAccessTime, &item.lastWriteTime);
      FileClose(file);
    }
    // Has to come after the file was opened, because that step may replace lastWriteTime.
    item.dosDateTime = DosDateTimeOf(item.lastWriteTime);
    result_->items.push_back(item);
    if (!folder) return kResultOk;
    // The folder's item is already in the list, which puts it ahead of its contents. The stored
    // name becomes the prefix for everything below.
    return Matches(source, Join(source, "*"), stored);
  }

  const std::function<bool(const std::string&)>& skip_;
  SourceScanResult* result_;
  std::set<std::string> seen_;
};

}  // namespace

// The result is not cleared first, so new items are added to whatever it already holds.
ResultCode ScanSources(const std::vector<std::string>& arguments,
                       const std::function<bool(const std::string& fullPath)>& skip, SourceScanResult* result) {
  Scanner scanner(skip, result);
  for (const std::string& argument : arguments) {
    const ResultCode scanned = scanner.Argument(argument);
    if (scanned != kResultOk) return scanned;
  }
  return kResultOk;
}

// Works on the text alone apart from asking for the current folder, so the path need not exist.
// With the current folder "C:\work", "..\docs\.\a.txt" first becomes "C:\work\..\docs\.\a.txt";
// then "work" is dropped by "..", "." is ignored, and "C:\docs\a.txt" remains.
std::string FullPath(const std::string& path) {
  std::string text = path;
  SlashesToBackslashes(text.data());
  const bool drive = text.size() >= 3 && text[1] == ':' && text[2] == '\\';
  const bool absolute = drive || (!text.empty() && text[0] == '\\');
  if (!absolute) {
    char current[kPathSize];
    const std::uint32_t length = platform::GetCurrentDirectory(sizeof current, current);
    // A length of zero means failure and one that reaches the buffer size means the folder did not
    // fit; in both cases the buffer is not used.
    std::string base = length != 0 && length < sizeof current ? std::string(current, length) : std::string();
    // "C:name" is relative to the current folder as well.
    const std::string rest = text.size() >= 2 && text[1] == ':' ? text.substr(2) : text;
    text = Join(base, rest);
  }

  std::string root(1, '\\');  // a path from the root of the current drive
  std::size_t at = 0;
  if (text.size() >= 3 && text[1] == ':' && text[2] == '\\') {
    root = text.substr(0, 3);
    at = 3;
  } else if (text.compare(0, 2, "\\\\") == 0) {
    // A server and its share stay as they are.
    std::size_t end = text.find('\\', 2);
    // For "\\srv\share\a" the first search stops at index 5 and this one at 11, giving the root
    // "\\srv\share\" and leaving "a" as the only element.
    end = end == std::string::npos ? text.size() : text.find('\\', end + 1);
    if (end == std::string::npos) end = text.size();
    root = text.substr(0, end) + "\\";
    at = end;
  }
  std::vector<std::string> elements;
  while (at < text.size()) {
    std::size_t end = text.find('\\', at);
    if (end == std::string::npos) end = text.size();
    const std::string element = text.substr(at, end - at);
    if (element == "..") {
      // The root is kept apart from the elements, so ".." cannot climb above it: "C:\..\a" gives
      // "C:\a".
      if (!elements.empty()) elements.pop_back();
    } else if (!element.empty() && element != ".") {
      elements.push_back(element);
    }
    at = end + 1;
  }
  std::string full = root;
  for (std::size_t i = 0; i < elements.size(); ++i) {
    if (i != 0) full += '\\';
    full += elements[i];
  }
  return full;
}

std::uint32_t DosDateTimeOf(const platform::FileTime& utc) {
  platform::FileTime local;
  std::uint16_t date = 0;
  std::uint16_t time = 0;
  if (!platform::FileTimeToLocalFileTime(&utc, &local) || !platform::FileTimeToDosDateTime(&local, &date, &time)) {
    return kEarliestDosDateTime;
  }
  // 2024-03-05 10:20:30 local time has the date 0x5865 and the time 0x528F, giving 0x5865528F.
  // Seconds are kept in steps of two.
  return (static_cast<std::uint32_t>(date) << 16) | time;
}

}  // namespace lbx
