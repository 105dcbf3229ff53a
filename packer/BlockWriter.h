// The bytes of single LBX blocks, field by field.
//
// This is the raw layer under ArchiveWriter: every field of every block type
// can be set here, including values that no sound archive holds (a wrong
// check, a size that disagrees with the contents, a name length beyond the
// block), so that the reader can be tried on every variant. ArchiveWriter only
// ever calls these builders with consistent fields.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "archive/FormatConstants.h"
#include "platform/FileSystem.h"

namespace lbx {

using ByteVector = std::vector<std::uint8_t>;

void AppendLe16(ByteVector& out, std::uint16_t value);
void AppendLe32(ByteVector& out, std::uint32_t value);
void AppendLe64(ByteVector& out, std::uint64_t value);
void AppendBytes(ByteVector& out, std::span<const std::uint8_t> bytes);
void AppendText(ByteVector& out, const std::string& text);
void StoreLe16(std::uint8_t* at, std::uint16_t value);

// The check of a block: the low 16 bits of the raw CRC-32 register, started at
// 0xFFFFFFFF, over bytes 2 to size - 1. Blocks shorter than 2 bytes check as
// 0xFFFF (an empty run leaves the register as it started).
std::uint16_t BlockCheck(const std::uint8_t* block, std::size_t size);

// Deliberate damage: stored instead of the computed values.
struct BlockTweaks {
  std::optional<std::uint16_t> headerCheck;
  std::optional<std::uint16_t> blockSize;
};

// A whole block: head (check, type, flags, size) followed by body. The size
// field holds the real length unless tweaked; a block longer than 65535 bytes
// cannot be described by the format and is the caller's mistake (the size
// field then holds the low 16 bits).
ByteVector BuildBlock(std::uint8_t type, std::uint16_t flags, std::span<const std::uint8_t> body,
                      const BlockTweaks& tweaks = {});

// Recomputes the check of a finished block in place (after the caller changed
// a byte on purpose, or to repair one).
void UpdateBlockCheck(ByteVector& block);

// Main header: the magic and size - 12 reserved zero bytes (size >= 12).
ByteVector BuildMainHeader(std::uint16_t flags, std::uint16_t size = format::kMainHeaderDefaultSize,
                           const BlockTweaks& tweaks = {});

struct FileHeaderFields {
  std::uint16_t flags = 0;  // stored as given; 0x0080 decides whether the high size halves are written
  std::uint8_t streamHeaderFlag = 0;
  std::uint8_t reserved8 = 0;
  std::uint8_t reserved9 = 0;
  std::uint8_t creatorByte = 0;
  std::uint8_t version = format::kEntryVersion;
  std::uint8_t method = 0;
  std::uint32_t dataCrc = 0xFFFFFFFFu;  // raw CRC-32 register over the unpacked data
  std::uint32_t attributes = platform::kAttributeArchive;
  std::uint32_t dosDateTime = 0;
  std::uint64_t packedSize = 0;
  std::uint64_t unpackedSize = 0;
  std::string name;                         // bytes as stored (ANSI, or OEM with flag 0x0040)
  std::optional<std::uint16_t> nameLength;  // stored instead of name.size()
  ByteVector trailing;                      // bytes after the name, not interpreted by a reader
};
ByteVector BuildFileHeader(const FileHeaderFields& fields, const BlockTweaks& tweaks = {});

struct DirectoryHeaderFields {
  std::uint16_t flags = 0;
  std::uint32_t attributes = platform::kAttributeDirectory;
  std::string name;
  std::optional<std::uint16_t> nameLength;
  ByteVector trailing;
};
ByteVector BuildDirectoryHeader(const DirectoryHeaderFields& fields, const BlockTweaks& tweaks = {});

// Comment block: six reserved zero bytes, then the text as stored (ANSI, OEM
// with flag 0x0040, UTF-16LE code units with flag 0x4000). An empty text gives
// the 13-byte block that stands for "no comment".
ByteVector BuildCommentBlock(std::uint16_t flags, std::span<const std::uint8_t> text,
                             const BlockTweaks& tweaks = {});

// Tagged sub-block: the four tag characters, then body.
ByteVector BuildTaggedSubBlock(std::uint16_t flags, const char (&tag)[5], std::span<const std::uint8_t> body,
                               const BlockTweaks& tweaks = {});

// The "PHLB" sub-block with creation, last-access and last-write time, UTC.
ByteVector BuildExactTimesSubBlock(std::uint16_t flags, const platform::FileTime& creation,
                                   const platform::FileTime& lastAccess, const platform::FileTime& lastWrite,
                                   const BlockTweaks& tweaks = {});

// Auxiliary block; a data area of AuxDataAreaSize(countA, countB) bytes follows it in the archive.
ByteVector BuildAuxDataBlock(std::uint16_t flags, std::uint32_t auxValue, std::uint64_t auxCountB,
                             std::uint64_t auxCountA, const BlockTweaks& tweaks = {});
std::uint64_t AuxDataAreaSize(std::uint64_t auxCountA, std::uint64_t auxCountB);

ByteVector BuildEndBlock(std::uint16_t flags = 0, const BlockTweaks& tweaks = {});

}  // namespace lbx
