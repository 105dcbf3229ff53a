// The listing pass: copies of the selected entries, volume after volume, with
// the parts of a split file merged into one item, and the signature check of
// every volume that carries a signature block.
#include <cstring>

#include "archive/ArchiveExtractor.h"
#include "archive/BlockFormat.h"
#include "archive/SignatureCheck.h"
#include "startup/BoundedText.h"
#include "startup/FileHelpers.h"

namespace lbx {

namespace {

// How hard the packer worked, by method, as the listing reports it.
std::uint32_t MethodLevel(std::uint32_t method) {
  switch (method) {
    case 0:
      return 0;
    case 1:
    case 2:
    case 3:
      return 27;
    case 4:
      return 28;
    case 5:
      return 29;
    case 6:
      return 31;
    case 7:
      return 30;
    default:
      return 21;
  }
}

}  // namespace

void ArchiveExtractor::ListVolumeEntries(const NameList* masks, const NameList* excludes, NameList* list,
                                         char* previousName, bool* previousListed) {
  char name[kPathSize];
  EntryRecord entry{};
  for (;;) {
    entry = EntryRecord{};
    entry.name = name;
    if (!ReadEntryHeader(&entry)) break;
    if (entry.blockType != format::kTypeFile && entry.blockType != format::kTypeDirectory) {
      ReleaseEntryComment(entry);
      continue;
    }
    entry.methodLevel = MethodLevel(entry.method);
    if (std::strcmp(name, previousName) == 0) {
      // The continuation of a split file: its part counts towards the item of
      // the file, and only when that file was listed (the list's last item is
      // some other entry otherwise).
      if (*previousListed && list->tail != nullptr) list->tail->item->packedSize += entry.packedSize;
      ReleaseEntryComment(entry);
      continue;
    }
    BoundedCopy(previousName, kPathSize, name);
    *previousListed = false;
    if (!IsSelected(entry, masks, excludes, filter_)) {
      ReleaseEntryComment(entry);
      continue;
    }
    if (AppendEntryCopy(list, entry) != kResultOk) {
      ReleaseEntryComment(entry);
      Fail(kResultNoMemory);
      break;
    }
    *previousListed = true;
  }
}

void ArchiveExtractor::ListingPass(const NameList* masks, const NameList* excludes, NameList* list) {
  if (masks == nullptr || list == nullptr) return;
  char firstPath[kPathSize];
  std::memcpy(firstPath, reader_.archivePath, kPathSize);
  reader_.volumeCounter = 0;
  reader_.continuationAllowed = false;
  reader_.nextBlockPosition = reader_.firstEntryPosition;
  if (OpenArchiveFile()) {
    char previousName[kPathSize] = {};
    bool previousListed = false;
    bool signedSeen = false;
    bool unsignedSeen = false;
    bool signatureFailed = false;
    for (;;) {
      // Each volume's own signature block is checked against that volume.
      reader_.signatureSeen = false;
      ListVolumeEntries(masks, excludes, list, previousName, &previousListed);
      CloseHandle(reader_.archiveFile);
      if (signatureCheck_ != nullptr) {
        (reader_.isSigned ? signedSeen : unsignedSeen) = true;
        // A volume that says it is signed is checked against its own block;
        // without one, or in a set with unsigned volumes, it is broken: taking
        // a volume's signature away (and its mark) must not hide a change to
        // that volume behind the other volumes' signatures.
        const ResultCode before = result_;
        if (reader_.isSigned && reader_.signatureSeen && !unsignedSeen) {
          signatureCheck_->VerifySignature(reader_.archivePath, reader_.signaturePosition);
        } else if (signedSeen) {
          Fail(kResultSignatureBroken);
        }
        if (before == kResultOk && result_ != kResultOk) signatureFailed = true;
        if (result_ == kResultSignatureBroken &&
            (options_.ignoreBrokenSignature != 0 || options_.ignoreErrors != 0)) {
          result_ = kResultOk;
        }
      }
      if (!reader_.multiVolume || reader_.lastVolume || result_ != kResultOk) break;
      reader_.continuationAllowed = true;
      if (!NextVolumeName(false)) break;
      reader_.archiveFile = FileOpen(reader_.archivePath, "rb");
      if (reader_.archiveFile == kInvalidFileHandle) break;
      if (!FindMainHeader()) {
        CloseHandle(reader_.archiveFile);
        break;
      }
      reader_.nextBlockPosition = reader_.archiveStart + reader_.mainGroupSize;
    }
    CloseHandle(reader_.archiveFile);
    // A set is signed only when every volume read is: one volume's success
    // does not speak for the others.
    if (signatureFailed) signature_ = SignatureInfo{};
  }
  std::memcpy(reader_.archivePath, firstPath, kPathSize);
  reader_.nextBlockPosition = reader_.firstEntryPosition;
  reader_.continuationAllowed = false;
  reader_.volumeCounter = 0;
}

}  // namespace lbx
