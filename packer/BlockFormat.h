// The numbers of the LBX block format as the writer emits them: block types,
// the flag bits of each block type, fixed offsets and limits.
//
// The reader in archive/ keeps its own copy on purpose: tests compare what the
// two sides make of the same bytes, which only catches a mistake when the two
// were written separately.
#pragma once

#include <cstdint>

namespace lbx::format {

// Every block begins with check (u16), type (u8), flags (u16) and size (u16).
inline constexpr std::uint32_t kBlockHeadSize = 7;
inline constexpr std::uint32_t kMaxBlockSize = 0xFFFF;

inline constexpr std::uint8_t kTypeMain = 'R';
inline constexpr std::uint8_t kTypeFile = 'D';
inline constexpr std::uint8_t kTypeDirectory = 'V';
inline constexpr std::uint8_t kTypeComment = 'C';
inline constexpr std::uint8_t kTypeTagged = 'I';
inline constexpr std::uint8_t kTypeAuxData = 'X';
inline constexpr std::uint8_t kTypeSignature = 'A';
inline constexpr std::uint8_t kTypeEnd = 'S';

// The main header: head, the magic "-lbx-", then reserved bytes. A reader
// searches for the magic only where at least 18 bytes follow its first
// character, so a main header shorter than 25 bytes would not be found at the
// very end of the bytes searched; the writer's default size is therefore 25.
inline constexpr char kMagic[5] = {'-', 'l', 'b', 'x', '-'};
inline constexpr std::uint32_t kMainHeaderMinSize = 12;
inline constexpr std::uint32_t kMainHeaderDefaultSize = 25;

inline constexpr std::uint16_t kMainEncryptedDirectory = 0x0002;
inline constexpr std::uint16_t kMainSolid = 0x0004;
inline constexpr std::uint16_t kMainMultiVolume = 0x0008;
inline constexpr std::uint16_t kMainLastVolume = 0x0010;
inline constexpr std::uint16_t kMainComment = 0x0020;
inline constexpr std::uint16_t kMainEncryptedEntries = 0x0080;
inline constexpr std::uint16_t kMainSigned = 0x2000;

inline constexpr std::uint16_t kFileAes128 = 0x0002;
inline constexpr std::uint16_t kFileSolid = 0x0004;
inline constexpr std::uint16_t kFileContinuedFromPrevious = 0x0008;
inline constexpr std::uint16_t kFileContinuesInNext = 0x0010;
inline constexpr std::uint16_t kEntryComment = 0x0020;      // file and folder headers
inline constexpr std::uint16_t kEntryOemName = 0x0040;      // file and folder headers
inline constexpr std::uint16_t kFileLargeSizes = 0x0080;
inline constexpr std::uint16_t kFileDictionaryMask = 0x0F00;
inline constexpr int kFileDictionaryShift = 8;
inline constexpr std::uint16_t kFileAes256 = 0x1000;
inline constexpr std::uint16_t kEntrySigned = 0x2000;       // file and folder headers
inline constexpr std::uint16_t kChainedBlockFollows = 0x8000;

inline constexpr std::uint16_t kCommentOem = 0x0040;
inline constexpr std::uint16_t kCommentUtf16 = 0x4000;

// A file header without the high size halves and without its name.
inline constexpr std::uint32_t kFileHeaderFixedSize = 35;
inline constexpr std::uint32_t kFileHeaderLargeFixedSize = 43;
inline constexpr std::uint32_t kDirectoryHeaderFixedSize = 13;
inline constexpr std::uint32_t kCommentHeaderSize = 13;
// A reader rejects comment blocks above this size as damaged.
inline constexpr std::uint32_t kMaxCommentBlockSize = 8192;
inline constexpr std::uint32_t kAuxDataBlockSize = 32;
inline constexpr std::uint32_t kExactTimesBlockSize = 35;

// The only entry version a reader extracts.
inline constexpr std::uint8_t kEntryVersion = 20;

// The dictionary size of index n is 1 << (n + 15) bytes.
inline constexpr std::uint16_t DictionaryFlags(unsigned index) {
  return static_cast<std::uint16_t>((index & 15u) << kFileDictionaryShift);
}

}  // namespace lbx::format
