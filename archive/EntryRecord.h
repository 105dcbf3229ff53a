// One entry header group as read from an archive: a file or folder entry (or,
// with isEntry 0, some other block that the reader stepped over).
#pragma once

#include <cstdint>

#include "platform/FileSystem.h"

namespace lbx {

inline constexpr std::uint64_t kNoPosition = ~std::uint64_t{0};

struct EntryRecord {
  char* name;                       // normalised name; a 272-byte buffer of the caller
  std::uint32_t storedNameLength;   // nameLength as stored, cut to 270
  std::uint64_t packedSize;         // 0 for folders
  std::uint64_t unpackedSize;       // 0 for folders
  std::uint32_t dosDateTime;        // local time; 0 for folders
  std::uint32_t attributes;
  std::uint32_t version;
  std::uint32_t dataCrc;
  std::uint32_t creatorByte;
  std::uint32_t method;
  std::uint32_t commentLength;
  char* comment;                    // owned (new[]), or null
  std::uint32_t cipherType;         // 1 AES-128, 2 AES-256, 0 none
  std::uint32_t isEntry;            // 1 for file and folder groups
  std::uint32_t methodLevel;        // set by the listing pass
  std::uint32_t hasExactTimes;      // a "PHLB" sub-block was read
  platform::FileTime creationTime;  // the "PHLB" times, converted to local time
  platform::FileTime lastAccessTime;
  platform::FileTime lastWriteTime;
  std::uint64_t headerPosition;
  std::uint32_t flags;              // blockFlags of the entry header
  std::uint32_t blockType;
  std::uint32_t streamHeaderFlag;
  std::uint32_t groupSize;          // header, chained blocks and comment as stored
  std::uint32_t headerCheck;
  std::uint64_t dsPosition;         // first "DSLB" sub-block, kNoPosition when absent
  std::uint64_t laPosition;         // first "LALB" sub-block
  std::uint64_t commentPosition;    // the entry comment
};

// Releases the comment text of an entry and forgets it.
inline void ReleaseEntryComment(EntryRecord& entry) {
  delete[] entry.comment;
  entry.comment = nullptr;
  entry.commentLength = 0;
}

}  // namespace lbx
