// The numbers of the LBX format, for the reader (archive/) and the writer
// (packer/) alike: block types, the flag bits of each block type, fixed
// offsets and sizes, limits, and the layout of the signature block.
//
// Every block begins with a 7-byte head: check (u16), type (u8), flags (u16)
// and size (u16), little-endian and unaligned.
#pragma once

#include <cstdint>

namespace lbx::format {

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

// The main header: head, the magic "-lbx-", then reserved bytes. It must
// begin within the first kMainSearchBytes of its file. A reader searches for
// the magic only where at least 18 bytes follow its first character, so a
// main header shorter than 25 bytes would not be found at the very end of the
// bytes searched; the writer's default size is therefore 25.
inline constexpr char kMagic[5] = {'-', 'l', 'b', 'x', '-'};
inline constexpr std::uint32_t kMainSearchBytes = 262144;
inline constexpr std::uint32_t kMainHeaderMinSize = 12;
inline constexpr std::uint32_t kMainHeaderDefaultSize = 25;

// Main header flags.
inline constexpr std::uint16_t kMainEncryptedDirectory = 0x0002;
inline constexpr std::uint16_t kMainSolid = 0x0004;
inline constexpr std::uint16_t kMainMultiVolume = 0x0008;
inline constexpr std::uint16_t kMainLastVolume = 0x0010;
inline constexpr std::uint16_t kMainComment = 0x0020;
inline constexpr std::uint16_t kMainEncryptedEntries = 0x0080;  // no effect on reading
inline constexpr std::uint16_t kMainSigned = 0x2000;

// File and folder header flags.
inline constexpr std::uint16_t kFileAes128 = 0x0002;
inline constexpr std::uint16_t kFileSolid = 0x0004;
inline constexpr std::uint16_t kFileContinuedFromPrevious = 0x0008;
inline constexpr std::uint16_t kFileContinuesInNext = 0x0010;
inline constexpr std::uint16_t kEntryComment = 0x0020;      // file and folder headers
inline constexpr std::uint16_t kEntryOemName = 0x0040;      // file and folder headers
inline constexpr std::uint16_t kFileLargeSizes = 0x0080;    // the high size halves are present
inline constexpr std::uint16_t kFileDictionaryMask = 0x0F00;
inline constexpr int kFileDictionaryShift = 8;
inline constexpr std::uint16_t kFileAes256 = 0x1000;        // only looked at without 0x0002
inline constexpr std::uint16_t kEntrySigned = 0x2000;       // file and folder headers
inline constexpr std::uint16_t kChainedBlockFollows = 0x8000;  // also on chained blocks

// Comment flags.
inline constexpr std::uint16_t kCommentOem = 0x0040;
inline constexpr std::uint16_t kCommentUtf16 = 0x4000;

// A file header up to its name, without and with the high size halves.
inline constexpr std::uint32_t kFileHeaderFixedSize = 35;
inline constexpr std::uint32_t kFileHeaderLargeFixedSize = 43;
inline constexpr std::uint32_t kDirectoryHeaderFixedSize = 13;
// A comment block's text begins after six reserved bytes.
inline constexpr std::uint32_t kCommentHeaderSize = 13;
// Comment blocks above this size are damage.
inline constexpr std::uint32_t kMaxCommentBlockSize = 8192;
inline constexpr std::uint32_t kAuxDataBlockSize = 32;
// A tagged sub-block's four-character tag, and the size of one with exact times.
inline constexpr std::uint32_t kTagOffset = 7;
inline constexpr std::uint32_t kExactTimesBlockSize = 35;
// A reader keeps at most this many bytes of a stored name.
inline constexpr std::uint32_t kMaxStoredName = 270;

// The only entry version a reader extracts.
inline constexpr std::uint8_t kEntryVersion = 20;

// The dictionary size of index n is 1 << (n + 15) bytes.
inline constexpr std::uint16_t DictionaryFlags(unsigned index) {
  return static_cast<std::uint16_t>((index & 15u) << kFileDictionaryShift);
}

// The signature block (type 'A'): its flags select the digest; then the
// version, the signer certificate (three RSA blocks under the root key) and
// the signature value (one RSA block under the signer's key). In an
// encrypted directory it is stored behind a length prefix of 520 to 4096.
inline constexpr std::uint32_t kSignatureBlockSize = 520;
inline constexpr std::uint8_t kSignatureVersion = 11;
inline constexpr std::uint32_t kSignatureVersionOffset = 7;
inline constexpr std::uint32_t kSignerCertificateOffset = 8;
inline constexpr std::uint32_t kSignerCertificateSize = 384;
inline constexpr std::uint32_t kSignatureValueOffset = 392;
inline constexpr std::uint32_t kSignatureValueSize = 128;
inline constexpr std::uint32_t kSignatureStoredMin = 520;
inline constexpr std::uint32_t kSignatureStoredMax = 4096;
// The opened signature value: the digest field, then the MS-DOS signing time.
inline constexpr std::uint32_t kSignaturePayloadSize = 68;
inline constexpr std::uint32_t kSigningTimeOffset = 64;
// Digest selectors of the block's flags.
inline constexpr std::uint16_t kSignatureDigestSha512 = 0;
inline constexpr std::uint16_t kSignatureDigestSha256 = 1;
inline constexpr std::uint16_t kSignatureDigestMd5 = 2;

}  // namespace lbx::format
