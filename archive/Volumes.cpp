// The volume chain: naming the next volume (asking the user where a missing
// one is), switching to it in the middle of a file, and announcing each
// volume's total to the progress display.
#include "archive/Volumes.h"

#include <cstring>

#include "archive/ArchiveExtractor.h"
#include "archive/BlockFormat.h"
#include "startup/BoundedText.h"
#include "startup/FileHelpers.h"
#include "startup/PathHelpers.h"

namespace lbx {

void MakeVolumeName(const char* archivePath, std::uint32_t counter, char* out) {
  char extension[16];
  if (counter < 10) {
    BoundedFormat(extension, sizeof(extension), ".00%u", counter);
  } else if (counter < 100) {
    BoundedFormat(extension, sizeof(extension), ".0%u", counter);
  } else {
    BoundedFormat(extension, sizeof(extension), ".%u", counter);
  }
  char name[kPathSize];
  CopyFileNamePart(archivePath, name, kPathSize);
  ReplaceExtension(name, extension);
  char folder[kPathSize];
  CopyDirectoryPart(archivePath, folder, kPathSize);
  BoundedCopy(out, kPathSize, folder);
  BoundedAppend(out, kPathSize, name);
}

int ArchiveExtractor::NextVolumeName(bool ask) {
  if (result_ != kResultOk) return 0;
  ++reader_.volumeCounter;
  char next[kPathSize];
  MakeVolumeName(reader_.archivePath, reader_.volumeCounter, next);
  std::memcpy(reader_.archivePath, next, kPathSize);
  if (IsExistingFile(reader_.archivePath)) return 1;
  if (!ask) return 0;
  NextVolumeCallback where = callbacks_.onNextVolume.function;
  if (where == nullptr) {
    Fail(kResultVolumeNeeded);
    return 0;
  }
  char fileName[kPathSize];
  CopyFileNamePart(reader_.archivePath, fileName, kPathSize);
  const std::uint32_t disk = reader_.volumeCounter + 1;
  for (;;) {
    if (where(callbacks_.onNextVolume.user, reader_.archivePath, 0, disk, disk) != 1) {
      Fail(kResultCancelled);
      return 0;
    }
    reader_.archivePath[kPathSize - 1] = '\0';
    AddTrailingBackslash(reader_.archivePath);
    BoundedAppend(reader_.archivePath, kPathSize, fileName);
    if (IsExistingFile(reader_.archivePath)) return 1;
  }
}

int ArchiveExtractor::OpenNextVolume() {
  // A flag that says the data go on where no volume follows would otherwise
  // take the next entry's data, or another volume's, for the rest of this one.
  if (!reader_.multiVolume || reader_.lastVolume) {
    Fail(kResultInvalidData);
    return 0;
  }
  if (!NextVolumeName(true)) return 0;
  CloseHandle(reader_.archiveFile);
  if (!OpenArchiveFile()) return 0;
  if (!FindMainHeader()) {
    Fail(kResultNoMainHeader);
    return 0;
  }
  reader_.firstEntryPosition = reader_.archiveStart + reader_.mainGroupSize;
  reader_.nextBlockPosition = reader_.firstEntryPosition;
  AnnounceVolumeTotal(passMasks_, passExcludes_);
  reader_.continuationAllowed = true;

  char name[kPathSize];
  EntryRecord part{};
  for (;;) {
    part = EntryRecord{};
    part.name = name;
    if (!ReadEntryHeader(&part)) {
      // A volume that holds no part of the file cannot continue it: without
      // a code of its own this would end the entry unchecked, as if it were
      // complete.
      Fail(kResultInvalidData);
      return 0;
    }
    ReleaseEntryComment(part);
    if (part.blockType == format::kTypeFile || part.blockType == format::kTypeDirectory) break;
  }
  if (part.blockType != format::kTypeFile || (part.flags & format::kFileContinuedFromPrevious) == 0 ||
      std::strcmp(part.name, entry_.name) != 0) {
    Fail(kResultInvalidData);
    return 0;
  }
  continuation_.entryContinues = part.flags & format::kFileContinuesInNext;
  unpack_.packedRemaining = static_cast<std::int64_t>(part.packedSize);
  continuation_.expectedCrc = part.dataCrc;
  // The part's packed data follow its header group.
  const std::uint64_t dataStart = part.headerPosition + part.groupSize;
  if (FileSeek(reader_.archiveFile, static_cast<std::int64_t>(dataStart), SeekOrigin::Begin) < 0) {
    Fail(kResultFileAccess);
    return 0;
  }
  return 1;
}

void ArchiveExtractor::AnnounceVolumeTotal(const NameList* masks, const NameList* excludes) {
  TotalSizeCallback announce = callbacks_.onTotalSize.function;
  if (announce == nullptr) return;
  const bool continuation = reader_.continuationAllowed;
  const std::uint64_t next = reader_.nextBlockPosition;
  reader_.continuationAllowed = true;
  std::uint64_t total = 0;
  char name[kPathSize];
  EntryRecord entry{};
  for (;;) {
    entry = EntryRecord{};
    entry.name = name;
    if (!ReadEntryHeader(&entry)) break;
    ReleaseEntryComment(entry);
    if (!entry.isEntry) continue;
    // A continuation header repeats the name of the file before it and is counted once.
    if (std::strcmp(name, reader_.lastCountedName) == 0) continue;
    BoundedCopy(reader_.lastCountedName, kPathSize, name);
    if (IsSelected(entry, masks, excludes, filter_)) total += entry.unpackedSize;
  }
  reader_.continuationAllowed = continuation;
  // The walk moved the read position; the pass goes on where it stood.
  reader_.nextBlockPosition = next;
  std::uint8_t mode;
  if (testPass_) {
    mode = reader_.multiVolume ? kTotalTestMultiVolume : kTotalTest;
  } else {
    mode = reader_.multiVolume ? kTotalExtractMultiVolume : kTotalExtract;
  }
  announce(callbacks_.onTotalSize.user, static_cast<std::uint32_t>(total), static_cast<std::uint32_t>(total >> 32),
           mode);
}

}  // namespace lbx
