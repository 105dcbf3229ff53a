// The archive information record that ListFiles fills: archive flags, the
// totals of the listed files, the highest entry version, and the signature.
#include <cstring>

#include "archive/ArchiveExtractor.h"
#include "archive/BlockFormat.h"

namespace lbx {

void ArchiveExtractor::FillArchiveInfo(const NameList* list, ArchiveInfo* info) const {
  std::memset(info, 0, offsetof(ArchiveInfo, reserved384));
  info->versionMajor = 1;
  info->versionMinor = 1;
  info->dictionaryKiB = reader_.infoDictionaryKiB;
  // This version is only a starting value from the dictionary size: 2.0 from 8192 KiB up,
  // otherwise 1.1. A listed file with a version above 0 replaces it below.
  if (info->dictionaryKiB >= 8192) {
    info->versionMajor = 2;
    info->versionMinor = 0;
    info->needsVersion2 = 1;
  }
  if (reader_.archiveComment != nullptr) info->commentFlags |= 1;
  info->auxValue = reader_.auxSeen ? reader_.auxValue : 0;
  info->solid = reader_.solid ? 1 : 0;
  info->encryptedDirectory = reader_.encryptedDirectory ? 1 : 0;
  info->multiVolume = reader_.multiVolume ? 1 : 0;
  info->creatorByte = 3;
  std::uint32_t highestVersion = 0;
  std::uint64_t packedTotal = 0;
  std::uint64_t unpackedTotal = 0;
  if (list != nullptr) {
    for (const NameListNode* node = list->head; node != nullptr; node = node->next) {
      const EntryRecord& item = *node->item;
      // Folders are left out before anything is counted, so they affect neither the totals nor the
      // version, comment and creator fields.
      if (item.blockType == format::kTypeDirectory) continue;
      ++info->fileCount;
      packedTotal += item.packedSize;
      unpackedTotal += item.unpackedSize;
      // A version holds major and minor as decimal digits, so 29 becomes 2.9. needsVersion2 is
      // never taken back: with an 8192 KiB dictionary and files of version 15, the record says 1.5
      // and the flag stays 1.
      if (item.version > highestVersion) {
        highestVersion = item.version;
        info->versionMajor = item.version / 10;
        info->versionMinor = item.version % 10;
        if (info->versionMajor == 2) info->needsVersion2 = 1;
      }
      if (item.comment != nullptr) info->commentFlags |= 2;
      if (item.cipherType == 1) info->cipherKind = 2;
      if (item.cipherType == 2) info->cipherKind = 4;
      info->creatorByte = item.creatorByte;
    }
  }
  info->packedTotal = packedTotal;
  info->unpackedTotal = unpackedTotal;
  // The division drops the fraction, so 2 packed bytes for 3 unpacked give 66. An unpacked total
  // of zero gives 0 instead of a division by zero.
  info->ratioPercent = unpackedTotal != 0 ? static_cast<std::uint32_t>(packedTotal * 100 / unpackedTotal) : 0;
  info->signature = signature_;
}

}  // namespace lbx
