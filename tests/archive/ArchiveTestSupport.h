// Shared pieces of the archive tests: a scratch folder, whole-file reads and
// writes through the platform layer (so paths are lbx paths on both builds),
// archives made with the writer, and a callback recorder whose replies each
// test sets.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "archive/ArchiveExtractor.h"
#include "crypto/Crc32.h"
#include "packer/ArchiveWriter.h"
#include "packer/BlockWriter.h"
#include "platform/FileSystem.h"
#include "platform/System.h"

namespace lbx::archivetest {

using Bytes = std::vector<std::uint8_t>;

// The archive tests prepare archive bytes or files here, run them through ExtractorHarness and
// compare what the extractor reported and wrote. The harness constructor publishes its Recorder
// through ActiveRecorder(); the callback functions reach their recorder only through that pointer,
// so callbacks may run only while a harness is alive. A second harness alive at the same time
// would take the callbacks over, and destroying either one clears the pointer for both. Tests set
// the replies and password lists before the step that asks for them, then read the recorded
// queries, the copied list entries and the extracted files.
inline Bytes ToBytes(const std::string& text) { return Bytes(text.begin(), text.end()); }

// Repeatable test data from a linear congruential generator: the same seed gives the same bytes on
// each run, and a longer pattern starts with the shorter one. The unsigned arithmetic wraps at 32
// bits by design. Bits 16 to 23 of the state become the byte, because the low bits of such a
// generator repeat after short periods. Seed 1 gives the state 1103527590 and so the first byte
// 198.
inline Bytes Pattern(std::size_t size, std::uint32_t seed) {
  Bytes bytes(size);
  for (std::size_t i = 0; i < size; ++i) {
    seed = seed * 1103515245u + 12345u;
    bytes[i] = static_cast<std::uint8_t>(seed >> 16);
  }
  return bytes;
}

// The checksum register starts at all ones and is returned as Crc32Update leaves it, with no
// inversion added here. Empty input returns the start value directly, as data() of an empty vector
// may be null.
inline std::uint32_t RawCrc(const Bytes& bytes) {
  return bytes.empty() ? 0xFFFFFFFFu
                       : Crc32Update(0xFFFFFFFFu, bytes.data(), static_cast<std::uint32_t>(bytes.size()));
}

// Deletes depth first, since a folder must be empty before it can be removed. Results are ignored:
// this is clean-up, and a folder that is not there is no error.
inline void RemoveTree(const std::string& folder) {
  platform::FindData entry;
  const platform::FindHandle search = platform::FindFirstFile((folder + "\\*").c_str(), &entry);
  if (search != platform::kInvalidFindHandle) {
    do {
      const std::string name = entry.fileName;
      // Following "." would recurse into the same folder without end, and ".." would climb out of
      // the tree being deleted.
      if (name == "." || name == "..") continue;
      const std::string path = folder + "\\" + name;
      // A link is removed itself, never what it points to.
      if ((entry.fileAttributes & platform::kAttributeDirectory) != 0 && !platform::IsSymbolicLink(path.c_str())) {
        RemoveTree(path);
      } else {
        // Windows refuses to delete a read-only file, and extraction may have set that attribute,
        // so it is cleared first. A link to a directory also arrives here; DeleteFile does not
        // remove it, so RemoveDirectory is tried next.
        platform::SetFileAttributes(path.c_str(), platform::kAttributeNormal);
        if (!platform::DeleteFile(path.c_str())) platform::RemoveDirectory(path.c_str());
      }
    } while (platform::FindNextFile(search, &entry));
    // The search is closed before the folder is removed, because an open search handle can keep
    // Windows from removing it.
    platform::FindClose(search);
  }
  platform::RemoveDirectory(folder.c_str());
}

// Owns one uniquely named folder for the length of a test and deletes it with its content at the
// end. Copying is disabled because each copy would delete the same folder. Declare it before an
// ExtractorHarness, as the fixtures do: members are destroyed in reverse order, so the archive is
// closed before its file is deleted.
class ScratchFolder {
 public:
  ScratchFolder() {
    char temp[272];
    platform::GetTempPath(sizeof(temp), temp);
    std::random_device seed;
    // No separator is added here, so the name relies on the temporary path ending in one. The
    // random digits keep test processes running at the same time apart.
    path_ = std::string(temp) + "lbx-archive-" + std::to_string(seed()) + std::to_string(seed() & 0xFFFF);
    ok_ = platform::CreateDirectory(path_.c_str());
  }
  ~ScratchFolder() { RemoveTree(path_); }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  bool Ok() const { return ok_; }
  const std::string& Path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "\\" + name; }

 private:
  std::string path_;
  bool ok_ = false;
};

// Replaces a file that already exists. The result is true only if opening, writing the full length
// and closing all succeed.
inline bool WriteWholeFile(const std::string& name, const Bytes& content) {
  const platform::FileHandle file = platform::OpenFile(name.c_str(), platform::FileAccess::Write,
                                                       platform::FileShare::Read,
                                                       platform::FileCreation::CreateAlways,
                                                       platform::kAttributeArchive);
  if (file == platform::kInvalidFileHandle) return false;
  std::uint32_t done = 0;
  // Empty content skips the write but still leaves an empty file. Otherwise the count is compared
  // as well, so a short write that reports success counts as a failure.
  const bool ok = content.empty() ||
                  (platform::WriteFile(file, content.data(), static_cast<std::uint32_t>(content.size()), &done) &&
                   done == content.size());
  // CloseFile stands first in the condition so that the handle is closed even when the write
  // failed.
  return platform::CloseFile(file) && ok;
}

// The whole content of a file; nullopt-like: missing is reported through exists.
inline Bytes ReadWholeFile(const std::string& name, bool* exists = nullptr) {
  // Sharing for reading and writing lets a test look at a file that is still open elsewhere.
  const platform::FileHandle file = platform::OpenFile(name.c_str(), platform::FileAccess::Read,
                                                       platform::FileShare::ReadWrite,
                                                       platform::FileCreation::OpenExisting, 0);
  if (exists != nullptr) *exists = file != platform::kInvalidFileHandle;
  Bytes content;
  if (file == platform::kInvalidFileHandle) return content;
  std::uint8_t buffer[4096];
  std::uint32_t done = 0;
  // A successful read of 0 bytes marks the end of the file. A failed read ends the loop too, and
  // the bytes gathered so far are returned.
  while (platform::ReadFile(file, buffer, sizeof(buffer), &done) && done > 0) {
    content.insert(content.end(), buffer, buffer + done);
  }
  platform::CloseFile(file);
  return content;
}

// True for folders as well as files, since both have attributes.
inline bool Exists(const std::string& name) {
  return platform::GetFileAttributes(name.c_str()) != platform::kInvalidAttributes;
}

inline FileEntry File(const std::string& name) {
  FileEntry entry;
  entry.header.name = name;
  return entry;
}

inline FolderEntry Folder(const std::string& name) {
  FolderEntry entry;
  entry.header.name = name;
  return entry;
}

// Writes an archive with the writer: add() adds the entries. Fails the test
// when the writer reports a failure.
inline void WriteArchive(const std::string& path, ArchiveWriterOptions options,
                         const std::function<void(ArchiveWriter&)>& add,
                         std::vector<std::string>* volumes = nullptr) {
  // A failing ASSERT leaves only this helper, not the calling test, which goes on to its next
  // statement. In that case volumes stays unchanged.
  ArchiveWriter writer;
  ASSERT_EQ(writer.Create(path, std::move(options)), kResultOk);
  add(writer);
  // Checked before Finish so that a failure while adding entries is told apart from one while
  // completing the archive.
  ASSERT_EQ(writer.GetResult(), kResultOk);
  ASSERT_EQ(writer.Finish(), kResultOk);
  if (volumes != nullptr) *volumes = writer.VolumePaths();
}

// An archive file made of raw blocks (and any bytes) laid end to end.
inline Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

struct FileDone {
  std::string name;
  std::string target;
  std::uint32_t operation;
  std::uint64_t unpackedSize;
  std::uint64_t packedSize;
  std::uint32_t result;
};

struct TotalSize {
  std::uint64_t total;
  std::uint32_t mode;
};

// What the extractor passed in with a password request: the earlier password text and the file the
// request is for.
struct PasswordQuery {
  std::string previous;
  std::string fileName;
};

// Records every callback and answers as configured. One recorder is active at
// a time (the user values of the callbacks are 32-bit and cannot carry a
// pointer); Install() makes it the active one.
struct Recorder {
  std::vector<std::pair<std::string, std::string>> fileStarts;
  std::vector<FileDone> fileDones;
  std::vector<TotalSize> totals;
  std::vector<PasswordQuery> filePasswordQueries;
  std::vector<PasswordQuery> archivePasswordQueries;
  std::vector<std::pair<platform::FindData, platform::FindData>> replaceQueries;
  std::vector<std::pair<std::string, std::uint32_t>> volumeQueries;
  std::vector<std::uint32_t> progressPercents;

  std::int32_t fileStartReply = 1;
  std::int32_t fileDoneReply = 1;
  std::int32_t progressReply = 1;
  std::vector<std::int32_t> replaceReplies;          // used in turn; the last one repeats
  std::vector<std::string> filePasswords;            // answers in turn; none left: refuse
  std::vector<std::string> archivePasswords;
  std::vector<std::string> volumeFolders;            // answers in turn; none left: refuse

  ExtractCallbacks Callbacks() const;
};

// A static inside an inline function is one object for the whole program, so each test source that
// includes this header sees the same pointer. It is returned by reference because the harness
// assigns through it.
inline Recorder*& ActiveRecorder() {
  static Recorder* active = nullptr;
  return active;
}

inline std::int32_t OnTotalSize(std::uint32_t, std::uint32_t low, std::uint32_t high, std::uint8_t mode) {
  // The cast must come before the shift: shifting a 32-bit value by 32 is undefined. High 1 and
  // low 2 give 0x100000002.
  ActiveRecorder()->totals.push_back({(static_cast<std::uint64_t>(high) << 32) | low, mode});
  return 0;
}
inline std::int32_t OnFileStart(std::uint32_t, const char* name, const char* target) {
  ActiveRecorder()->fileStarts.emplace_back(name, target);
  return ActiveRecorder()->fileStartReply;
}
// Shared by both password callbacks. The query is recorded even when no answer is left, so tests
// can count refused requests too. Each answer is used once: with {"bad", "pw"} the first request
// gets "bad", the second "pw" and a third is refused with 0, leaving reply untouched. Both input
// strings must be non-null, as they are turned into std::string.
inline std::int32_t Answer(std::vector<std::string>& answers, std::vector<PasswordQuery>& queries,
                           const char* previous, char* reply, const char* fileName) {
  queries.push_back({previous, fileName});
  if (answers.empty()) return 0;
  // The reply buffer must hold 272 bytes. strncpy writes no terminator when the answer has 271
  // characters or more, so the last byte is set by hand.
  std::strncpy(reply, answers.front().c_str(), 271);
  reply[271] = '\0';
  answers.erase(answers.begin());
  return 1;
}
inline std::int32_t OnFilePassword(std::uint32_t, const char* previous, char* reply, const char* fileName) {
  Recorder& r = *ActiveRecorder();
  return Answer(r.filePasswords, r.filePasswordQueries, previous, reply, fileName);
}
inline std::int32_t OnArchivePassword(std::uint32_t, const char* previous, char* reply, const char* fileName) {
  Recorder& r = *ActiveRecorder();
  return Answer(r.archivePasswords, r.archivePasswordQueries, previous, reply, fileName);
}
inline std::int32_t OnProgress(std::uint32_t, std::uint32_t percent, std::uint32_t) {
  ActiveRecorder()->progressPercents.push_back(percent);
  return ActiveRecorder()->progressReply;
}
inline std::int32_t OnReplaceQuery(std::uint32_t, const platform::FindData* existing,
                                   const platform::FindData* entry) {
  Recorder& r = *ActiveRecorder();
  r.replaceQueries.emplace_back(*existing, *entry);
  if (r.replaceReplies.empty()) return kReplaceOverwrite;
  std::int32_t reply = r.replaceReplies.front();
  // The last reply is never removed: with replies A and B, four queries get A, B, B, B.
  if (r.replaceReplies.size() > 1) r.replaceReplies.erase(r.replaceReplies.begin());
  return reply;
}
inline std::int32_t OnNextVolume(std::uint32_t, char* path, std::uint32_t zero, std::uint32_t disk,
                                 std::uint32_t diskAgain) {
  Recorder& r = *ActiveRecorder();
  // EXPECT is needed here because ASSERT can only be used in functions that return void.
  EXPECT_EQ(zero, 0u);
  EXPECT_EQ(disk, diskAgain);
  // path is both input and output, so the proposed path must be recorded before the answer
  // overwrites it.
  r.volumeQueries.emplace_back(path, disk);
  if (r.volumeFolders.empty()) return 0;
  std::strncpy(path, r.volumeFolders.front().c_str(), 271);
  path[271] = '\0';
  r.volumeFolders.erase(r.volumeFolders.begin());
  return 1;
}
inline std::int32_t OnFileDone(std::uint32_t, const char* name, const char* target, std::uint32_t operation,
                               std::uint32_t unpackedLow, std::uint32_t unpackedHigh, std::uint32_t packedLow,
                               std::uint32_t packedHigh, std::uint32_t result) {
  ActiveRecorder()->fileDones.push_back({name, target, operation,
                                         (static_cast<std::uint64_t>(unpackedHigh) << 32) | unpackedLow,
                                         (static_cast<std::uint64_t>(packedHigh) << 32) | packedLow, result});
  return ActiveRecorder()->fileDoneReply;
}

// The table holds plain functions that use ActiveRecorder(), not this object, so it works for a
// recorder only while that one is active. The braces zero everything else in the table.
inline ExtractCallbacks Recorder::Callbacks() const {
  ExtractCallbacks callbacks{};
  callbacks.onTotalSize.function = &OnTotalSize;
  callbacks.onFileStart.function = &OnFileStart;
  callbacks.onFilePassword.function = &OnFilePassword;
  callbacks.onArchivePassword.function = &OnArchivePassword;
  callbacks.onProgress.function = &OnProgress;
  callbacks.onReplaceQuery.function = &OnReplaceQuery;
  callbacks.onNextVolume.function = &OnNextVolume;
  callbacks.onFileDone.function = &OnFileDone;
  return callbacks;
}

// Extraction options for a target folder: stored paths, everything else 0.
inline ExtractOptions OptionsFor(const std::string& targetFolder) {
  ExtractOptions options{};
  options.recordSize = sizeof(ExtractOptions);
  options.useStoredPaths = 1;
  // The record was zeroed above, so copying at most one byte less than the field keeps it
  // terminated; a longer path is cut.
  std::strncpy(options.targetFolder, targetFolder.c_str(), sizeof(options.targetFolder) - 1);
  return options;
}

// An extractor with a recorder, and the usual steps of a caller.
class ExtractorHarness {
 public:
  ExtractorHarness() { ActiveRecorder() = &recorder; }
  ~ExtractorHarness() {
    // Closing here, while the recorder still exists and is active, matters because extractor is
    // declared first and therefore destroyed last, after recorder.
    extractor.Close();
    ActiveRecorder() = nullptr;
  }

  ResultCode Open(const std::string& path) {
    ExtractCallbacks callbacks = recorder.Callbacks();
    // Runs on each Open, after the standard table is built, so a test can clear or replace single
    // callbacks. They are installed before opening because the archive password may be requested
    // during Open.
    if (customize) customize(callbacks);
    extractor.SetCallbacks(&callbacks);
    return extractor.Open(path.c_str());
  }

  // masks: empty means "*.*".
  ResultCode Extract(const std::string& targetFolder, std::vector<std::string> masks = {},
                     std::vector<std::string> excludes = {}, ExtractOptions* options = nullptr,
                     const EntryFilter* filter = nullptr) {
    // The defaults apply only when no options are passed. With options, their own target folder
    // counts and the targetFolder argument has no effect.
    ExtractOptions own = OptionsFor(targetFolder);
    extractor.SetOptions(kOptionKindExtract, options != nullptr ? options : &own);
    NameList* maskList = MakeList(masks.empty() ? std::vector<std::string>{"*.*"} : masks);
    NameList* excludeList = excludes.empty() ? nullptr : MakeList(excludes);
    extractor.ExtractFiles(maskList, excludeList, filter);
    extractor.FreeNameList(maskList);
    extractor.FreeNameList(excludeList);
    return extractor.GetResult();
  }

  ResultCode Test() {
    extractor.TestFiles();
    return extractor.GetResult();
  }

  // Lists with masks (empty: "*.*") into entries; the list stays owned here.
  ResultCode List(std::vector<std::string> masks = {}, ArchiveInfo* info = nullptr,
                  std::vector<std::string> excludes = {}, const EntryFilter* filter = nullptr) {
    NameList* maskList = MakeList(masks.empty() ? std::vector<std::string>{"*.*"} : masks);
    NameList* excludeList = excludes.empty() ? nullptr : MakeList(excludes);
    NameList* listed = extractor.NewNameList(kNameListEntries);
    extractor.ListFiles(maskList, excludeList, filter, listed, info);
    // Only the latest listing is kept. The loop below runs whatever the result, so entries found
    // before a damaged block can still be checked.
    entries.clear();
    for (const NameListNode* node = listed->head; node != nullptr; node = node->next) {
      Listed item;
      item.record = *node->item;
      item.name = node->item->name;
      // The strings must be copied before the list is freed. A null comment becomes an empty
      // string, so the two look alike in the copy; record.comment can still be compared with null.
      item.comment = node->item->comment != nullptr ? node->item->comment : "";
      entries.push_back(item);
    }
    extractor.FreeNameList(maskList);
    extractor.FreeNameList(excludeList);
    extractor.FreeNameList(listed);
    return extractor.GetResult();
  }

  // The caller must hand the list back to FreeNameList of the same extractor.
  NameList* MakeList(const std::vector<std::string>& names) {
    NameList* list = extractor.NewNameList(kNameListMasks);
    for (const std::string& name : names) extractor.AddName(list, name.c_str());
    return list;
  }

  struct Listed {
    EntryRecord record;  // name and comment point into freed memory: use the copies
    std::string name;
    std::string comment;
  };

  std::vector<std::string> ListedNames() const {
    std::vector<std::string> names;
    for (const Listed& item : entries) names.push_back(item.name);
    return names;
  }

  ArchiveExtractor extractor;
  Recorder recorder;
  std::vector<Listed> entries;
  std::function<void(ExtractCallbacks&)> customize;  // changes the table before it is installed
};

}  // namespace lbx::archivetest
