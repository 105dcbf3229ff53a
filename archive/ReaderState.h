// The reading state of one open archive, held by the extractor and cleared by
// Close: where the archive and its blocks are, its flags, the passwords, the
// archive comment and what the block walk has met.
#pragma once

#include <cstdint>

#include "platform/FileSystem.h"
#include "startup/PathHelpers.h"

namespace lbx {

inline constexpr std::uint32_t kHeaderBufferSize = 65536;
inline constexpr std::uint32_t kDefaultDictionaryKiB = 32;

// The reading state of one archive (cleared by Close).
struct ReaderState {
  char archivePath[kPathSize];        // the file read now; moves along the volumes during a pass
  platform::FileHandle archiveFile;
  std::uint64_t archiveStart;         // position of the main header
  std::uint32_t mainGroupSize;        // main header and archive comment as stored
  std::uint64_t firstEntryPosition;
  std::uint64_t nextBlockPosition;
  bool solid;
  bool encryptedDirectory;
  bool multiVolume;
  bool lastVolume;
  bool hasArchiveComment;
  bool isSigned;
  bool archiveMissing;                // Open found no file; every pass fails with 28002
  bool continuationAllowed;           // a header with flag 0x0008 is acceptable now
  std::uint32_t volumeCounter;        // number of the last volume name built, 0 for the first file
  char* archiveComment;               // owned
  std::uint32_t archiveCommentLength;
  char dirPassword[kPathSize];
  char dirPasswordQuery[kPathSize];
  char filePassword[kPathSize];
  char filePasswordQuery[kPathSize];
  bool signatureSeen;
  std::uint64_t signaturePosition;
  bool auxSeen;
  std::uint64_t auxPosition;
  std::uint32_t auxValue;
  std::uint32_t infoDictionaryKiB;
  char lastCountedName[kPathSize];
};

}  // namespace lbx
