/*
 * Turns the raw bytes of archive blocks into plain records, reading fields at fixed offsets
 * through the Le helpers. A main header is found by searching a buffer for the magic and
 * confirming the candidate with its checksum. The parsers for the other blocks compare the given
 * size with the fixed part first and return false when it is too short, but they do not verify the
 * checksum themselves. Names are not copied: the records point into the caller's block, so that
 * buffer must stay unchanged while they are used.
 */
#include "archive/BlockFormat.h"

#include <cstring>

#include "crypto/Crc32.h"

namespace lbx::blocks {

BlockHead ParseBlockHead(const std::uint8_t* block) {
  BlockHead head;
  head.headerCheck = Le16(block);
  head.blockType = block[2];
  head.blockFlags = Le16(block + 3);
  head.blockSize = Le16(block + 5);
  return head;
}

// The sum starts at byte 2 because the first two bytes hold the check value itself. Only the low
// half is kept, so a CRC of 0x1234ABCD gives 0xABCD. blockSize must be at least 2, or the
// subtraction wraps; BlockCheckHolds makes sure of that for its own call.
std::uint16_t ComputeBlockCheck(const std::uint8_t* block, std::uint32_t blockSize) {
  std::uint32_t crc = Crc32Update(0xFFFFFFFFu, block + 2, blockSize - 2);
  return static_cast<std::uint16_t>(crc & 0xFFFFu);
}

bool BlockCheckHolds(const std::uint8_t* block, std::uint32_t blockSize) {
  if (blockSize < format::kBlockHeadSize) return false;
  return ComputeBlockCheck(block, blockSize) == Le16(block);
}

// Returns the offset of the block's start, not of the magic, which stands 7 bytes into the block;
// -1 means none was found. The minimum of 25 bytes keeps last from falling below the first i,
// since 25 - 18 = 7.
std::int64_t FindMainHeaderIn(const std::uint8_t* bytes, std::uint32_t count) {
  if (bytes == nullptr || count < 25) return -1;
  const std::uint32_t last = count - 18;
  for (std::uint32_t i = 7; i <= last; ++i) {
    // The magic's first character is rare in program code; test it alone first.
    if (bytes[i] != static_cast<std::uint8_t>(format::kMagic[0])) continue;
    if (std::memcmp(bytes + i, format::kMagic, sizeof(format::kMagic)) != 0) continue;
    if (bytes[i - 5] != format::kTypeMain) continue;
    const std::uint8_t* block = bytes + (i - 7);
    std::uint32_t blockSize = Le16(block + 5);
    // The block must fit in the bytes left from its start, so that the checksum never reads past
    // the buffer. With count 100 and i 47 the block starts at 40 and may take at most 60 bytes. A
    // candidate that fails does not end the search.
    if (blockSize < format::kMainHeaderMinSize || blockSize > count - (i - 7)) continue;
    if (BlockCheckHolds(block, blockSize)) return static_cast<std::int64_t>(i - 7);
  }
  return -1;
}

bool ParseFileHeader(const std::uint8_t* block, std::uint32_t blockSize, ParsedFileHeader* out) {
  std::uint16_t flags = Le16(block + 3);
  const bool large = (flags & format::kFileLargeSizes) != 0;
  // The large form puts the two high size halves before the name, which moves the name further
  // back. In both forms the name length fills the last two bytes of the fixed part.
  const std::uint32_t nameOffset = large ? format::kFileHeaderLargeFixedSize : format::kFileHeaderFixedSize;
  if (blockSize < nameOffset) return false;
  out->streamHeaderFlag = block[7];
  out->creatorByte = block[10];
  out->version = block[11];
  out->method = block[12];
  out->dataCrc = Le32(block + 13);
  out->attributes = Le32(block + 17);
  out->dosDateTime = Le32(block + 21);
  std::uint64_t packedLow = Le32(block + 25);
  std::uint64_t unpackedLow = Le32(block + 29);
  std::uint64_t packedHigh = large ? Le32(block + 33) : 0;
  std::uint64_t unpackedHigh = large ? Le32(block + 37) : 0;
  out->packedSize = packedLow | (packedHigh << 32);
  out->unpackedSize = unpackedLow | (unpackedHigh << 32);
  out->nameLength = Le16(block + nameOffset - 2);
  // The size check above keeps this subtraction from wrapping. On false, the fields already stored
  // in out remain, so the record is to be used only after true.
  if (out->nameLength > blockSize - nameOffset) return false;
  out->name = block + nameOffset;
  return true;
}

bool ParseDirectoryHeader(const std::uint8_t* block, std::uint32_t blockSize, ParsedDirectoryHeader* out) {
  if (blockSize < format::kDirectoryHeaderFixedSize) return false;
  out->attributes = Le32(block + 7);
  out->nameLength = Le16(block + 11);
  if (out->nameLength > blockSize - format::kDirectoryHeaderFixedSize) return false;
  out->name = block + format::kDirectoryHeaderFixedSize;
  return true;
}

bool ParseAuxData(const std::uint8_t* block, std::uint32_t blockSize, ParsedAuxData* out) {
  if (blockSize < format::kAuxDataBlockSize) return false;
  out->auxValue = Le32(block + 12);
  out->auxCountB = Le64(block + 16);
  out->auxCountA = Le64(block + 24);
  return true;
}

// None stands both for a block that is not tagged and for an unknown tag. The type byte is read
// before the size is tested, so the block must have at least 3 bytes.
SubBlockTag TagOf(const std::uint8_t* block, std::uint32_t blockSize) {
  if (block[2] != format::kTypeTagged || blockSize < format::kTagOffset + 4) return SubBlockTag::None;
  const std::uint8_t* tag = block + format::kTagOffset;
  if (std::memcmp(tag, "PHLB", 4) == 0) return SubBlockTag::ExactTimes;
  if (std::memcmp(tag, "SULB", 4) == 0) return SubBlockTag::Ignored;
  if (std::memcmp(tag, "DSLB", 4) == 0) return SubBlockTag::DsPosition;
  if (std::memcmp(tag, "LALB", 4) == 0) return SubBlockTag::LaPosition;
  return SubBlockTag::None;
}

bool ParseExactTimes(const std::uint8_t* block, std::uint32_t blockSize, ExactTimes* out) {
  if (blockSize < format::kExactTimesBlockSize) return false;
  out->creation = {Le32(block + 11), Le32(block + 15)};
  out->lastAccess = {Le32(block + 19), Le32(block + 23)};
  out->lastWrite = {Le32(block + 27), Le32(block + 31)};
  return true;
}

}  // namespace lbx::blocks
