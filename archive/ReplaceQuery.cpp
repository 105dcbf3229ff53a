// What happens when an entry's target already exists: the replace query with
// the directory records of the existing file and of the entry.
#include "archive/ArchiveExtractor.h"
#include "archive/BlockFormat.h"
#include "archive/TargetPath.h"
#include "platform/Time.h"
#include "startup/BoundedText.h"
#include "startup/FileHelpers.h"

namespace lbx {

namespace {

// The directory record an entry would have once extracted: attributes, the
// DOS time as UTC in all three times, the unpacked size and the name.
platform::FindData EntryFindData(const EntryRecord& entry) {
  platform::FindData data{};
  data.fileAttributes = entry.attributes;
  platform::FileTime local{};
  platform::FileTime utc{};
  platform::DosDateTimeToFileTime(static_cast<std::uint16_t>(entry.dosDateTime >> 16),
                                  static_cast<std::uint16_t>(entry.dosDateTime & 0xFFFFu), &local);
  platform::LocalFileTimeToFileTime(&local, &utc);
  data.creationTime = utc;
  data.lastAccessTime = utc;
  data.lastWriteTime = utc;
  data.fileSizeHigh = static_cast<std::uint32_t>(entry.unpackedSize >> 32);
  data.fileSizeLow = static_cast<std::uint32_t>(entry.unpackedSize);
  BoundedCopy(data.fileName, sizeof(data.fileName), entry.name);
  return data;
}

}  // namespace

std::int32_t ArchiveExtractor::AskReplace(const EntryRecord& entry, char* target) {
  platform::FindData existing{};
  if (callbacks_.onReplaceQuery.function == nullptr || !FileFindFirst(target, &existing)) return kReplaceOverwrite;
  std::int32_t reply = kReplaceOverwrite;
  if (options_.neverAskReplace == 0 && entry.blockType != format::kTypeDirectory) {
    const platform::FindData mine = EntryFindData(entry);
    reply = callbacks_.onReplaceQuery.function(callbacks_.onReplaceQuery.user, &existing, &mine);
  }
  if (reply == kReplaceKeepExistingName) {
    existing.fileName[sizeof(existing.fileName) - 1] = '\0';
    CutLastElement(target);
    AddTrailingBackslash(target);
    BoundedAppend(target, kPathSize, existing.fileName);
    // The name the file system reported is written to next; it must pass the
    // same check as the name the entry asked for.
    if (!TargetStaysInside(targetFolder_, target)) return kReplaceRefused;
  }
  if (reply == kReplaceOverwrite || reply == kReplaceKeepExistingName) FileResetAttributes(target);
  return reply;
}

}  // namespace lbx
