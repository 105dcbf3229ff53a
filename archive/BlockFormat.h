// The LBX block format as the reader sees it: the 16-bit block check, the
// main-header search, and the parsing of every block body into plain records.
// The format's numbers are shared with the writer (archive/FormatConstants.h).
//
// A block is a 7-byte head (check, type, flags, size) and a body; integers are
// little-endian and unaligned. The parsers take a whole block as read (head
// included) and its blockSize, and refuse a block whose fields would reach
// beyond blockSize: such a block is damage, whatever the bytes behind it are.
#pragma once

#include <cstdint>

#include "archive/FormatConstants.h"
#include "platform/FileSystem.h"

namespace lbx::blocks {

inline std::uint16_t Le16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
inline std::uint32_t Le32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
inline std::uint64_t Le64(const std::uint8_t* p) {
  return static_cast<std::uint64_t>(Le32(p)) | (static_cast<std::uint64_t>(Le32(p + 4)) << 32);
}

struct BlockHead {
  std::uint16_t headerCheck;
  std::uint8_t blockType;
  std::uint16_t blockFlags;
  std::uint16_t blockSize;
};

BlockHead ParseBlockHead(const std::uint8_t* block);

// The check of a block: the low 16 bits of the raw CRC-32 register, started at
// 0xFFFFFFFF, over bytes 2 .. blockSize - 1.
std::uint16_t ComputeBlockCheck(const std::uint8_t* block, std::uint32_t blockSize);
// True when blockSize holds at least the head and the stored check matches.
bool BlockCheckHolds(const std::uint8_t* block, std::uint32_t blockSize);

// The offset of the main header within the first count bytes of a file, or -1.
// Candidates are the offsets i (7 <= i <= count - 18, in increasing order)
// where "-lbx-" stands, 'R' stands at i - 5 and the block at i - 7 passes its
// check; the block must lie within the bytes given.
std::int64_t FindMainHeaderIn(const std::uint8_t* bytes, std::uint32_t count);

// Dictionary size index n of a file header: the window is 1 << (n + 15) bytes.
inline std::uint32_t DictionaryIndex(std::uint16_t flags) { return (flags >> 8) & 15u; }
// The entry cipher: 1 AES-128, 2 AES-256, 0 none.
inline std::uint32_t CipherTypeOf(std::uint16_t flags) {
  if (flags & format::kFileAes128) return 1;
  if (flags & format::kFileAes256) return 2;
  return 0;
}

struct ParsedFileHeader {
  std::uint32_t streamHeaderFlag;
  std::uint32_t creatorByte;
  std::uint32_t version;
  std::uint32_t method;
  std::uint32_t dataCrc;
  std::uint32_t attributes;
  std::uint32_t dosDateTime;
  std::uint64_t packedSize;
  std::uint64_t unpackedSize;
  std::uint32_t nameLength;       // as stored
  const std::uint8_t* name;       // inside the block
};
// False when the fixed fields or the whole stored name reach beyond blockSize.
bool ParseFileHeader(const std::uint8_t* block, std::uint32_t blockSize, ParsedFileHeader* out);

struct ParsedDirectoryHeader {
  std::uint32_t attributes;
  std::uint32_t nameLength;
  const std::uint8_t* name;
};
bool ParseDirectoryHeader(const std::uint8_t* block, std::uint32_t blockSize, ParsedDirectoryHeader* out);

struct ParsedAuxData {
  std::uint32_t auxValue;
  std::uint64_t auxCountB;
  std::uint64_t auxCountA;
};
bool ParseAuxData(const std::uint8_t* block, std::uint32_t blockSize, ParsedAuxData* out);
// The data area behind an auxiliary block: 2 * (256 * countA + countB) bytes
// (in 64-bit arithmetic, wrapping as the format's own arithmetic does).
inline std::uint64_t AuxDataAreaSize(const ParsedAuxData& aux) { return 2 * (256 * aux.auxCountA + aux.auxCountB); }

enum class SubBlockTag { None, ExactTimes, Ignored, DsPosition, LaPosition };
// The tag of a tagged sub-block ("PHLB", "SULB", "DSLB", "LALB"); None for any
// other tag or block type, and for a block too short to hold a tag.
SubBlockTag TagOf(const std::uint8_t* block, std::uint32_t blockSize);

struct ExactTimes {
  platform::FileTime creation;
  platform::FileTime lastAccess;
  platform::FileTime lastWrite;
};
// The three UTC times of a "PHLB" sub-block; false when they reach beyond blockSize.
bool ParseExactTimes(const std::uint8_t* block, std::uint32_t blockSize, ExactTimes* out);

}  // namespace lbx::blocks
