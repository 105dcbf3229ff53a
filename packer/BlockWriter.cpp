/*
 * Turns field values into the bytes of single blocks, in memory only. Each builder assembles a
 * body in its fixed field order and hands it to BuildBlock, which puts the 7-byte head in front,
 * then fills in the size and last the check. Tweaks can replace either of these two with a chosen
 * value. The builders do not check lengths, so callers must keep a block within 65535 bytes.
 */
#include "packer/BlockWriter.h"

#include <iterator>

#include "crypto/Crc32.h"

namespace lbx {

// Shifting makes the order independent of the host: 0x1234 is stored as 34 12.
void AppendLe16(ByteVector& out, std::uint16_t value) {
  out.push_back(static_cast<std::uint8_t>(value));
  out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void AppendLe32(ByteVector& out, std::uint32_t value) {
  AppendLe16(out, static_cast<std::uint16_t>(value));
  AppendLe16(out, static_cast<std::uint16_t>(value >> 16));
}

void AppendLe64(ByteVector& out, std::uint64_t value) {
  AppendLe32(out, static_cast<std::uint32_t>(value));
  AppendLe32(out, static_cast<std::uint32_t>(value >> 32));
}

// The span must not point into out itself, since growing the vector may move its storage.
void AppendBytes(ByteVector& out, std::span<const std::uint8_t> bytes) {
  out.insert(out.end(), bytes.begin(), bytes.end());
}

// Adds neither a length nor a terminator; headers store the length separately in front.
void AppendText(ByteVector& out, const std::string& text) {
  out.insert(out.end(), text.begin(), text.end());
}

// Overwrites two existing bytes, which the caller must have made room for.
void StoreLe16(std::uint8_t* at, std::uint16_t value) {
  at[0] = static_cast<std::uint8_t>(value);
  at[1] = static_cast<std::uint8_t>(value >> 8);
}

std::uint16_t BlockCheck(const std::uint8_t* block, std::size_t size) {
  // Keeps size - 2 from wrapping around to a huge length.
  if (size < 2) return 0xFFFF;
  // Starts at offset 2, because the check cannot cover its own two bytes; the low 16 bits of the
  // CRC are what is kept.
  const std::uint32_t crc = Crc32Update(0xFFFFFFFFu, block + 2, static_cast<std::uint32_t>(size - 2));
  return static_cast<std::uint16_t>(crc);
}

ByteVector BuildBlock(std::uint8_t type, std::uint16_t flags, std::span<const std::uint8_t> body,
                      const BlockTweaks& tweaks) {
  ByteVector block;
  block.reserve(format::kBlockHeadSize + body.size());
  // Check and size are placeholders until the body is in place. The head has the check at offset
  // 0, the type at 2, the flags at 3 and the size at 5.
  AppendLe16(block, 0);
  block.push_back(type);
  AppendLe16(block, flags);
  AppendLe16(block, 0);
  AppendBytes(block, body);
  // The cast keeps 16 bits only, so a block of 65536 bytes would be recorded as 0.
  StoreLe16(block.data() + 5, tweaks.blockSize ? *tweaks.blockSize : static_cast<std::uint16_t>(block.size()));
  // The check covers the stored size field, so it is computed after it.
  StoreLe16(block.data(), tweaks.headerCheck ? *tweaks.headerCheck : BlockCheck(block.data(), block.size()));
  return block;
}

// For blocks whose bytes were changed after building. The size field is left as it is, and
// anything shorter than a head is not touched.
void UpdateBlockCheck(ByteVector& block) {
  if (block.size() >= format::kBlockHeadSize) StoreLe16(block.data(), BlockCheck(block.data(), block.size()));
}

ByteVector BuildMainHeader(std::uint16_t flags, std::uint16_t size, const BlockTweaks& tweaks) {
  ByteVector body(std::begin(format::kMagic), std::end(format::kMagic));
  // Twelve bytes are the head and the magic. With size 25 the body is 18 bytes: the magic and 13
  // zeros.
  const std::uint32_t total = size < format::kMainHeaderMinSize ? format::kMainHeaderMinSize : size;
  body.resize(total - format::kBlockHeadSize, 0);
  return BuildBlock(format::kTypeMain, flags, body, tweaks);
}

// Six single bytes, five 32-bit fields and the name length make 28 bytes, 35 with the head; the
// high size halves bring that to 43.
ByteVector BuildFileHeader(const FileHeaderFields& fields, const BlockTweaks& tweaks) {
  ByteVector body;
  body.reserve(format::kFileHeaderLargeFixedSize + fields.name.size() + fields.trailing.size());
  body.push_back(fields.streamHeaderFlag);
  body.push_back(fields.reserved8);
  body.push_back(fields.reserved9);
  body.push_back(fields.creatorByte);
  body.push_back(fields.version);
  body.push_back(fields.method);
  AppendLe32(body, fields.dataCrc);
  AppendLe32(body, fields.attributes);
  AppendLe32(body, fields.dosDateTime);
  AppendLe32(body, static_cast<std::uint32_t>(fields.packedSize));
  AppendLe32(body, static_cast<std::uint32_t>(fields.unpackedSize));
  // The flag alone decides the layout, not the values: without it, sizes above 32 bits lose their
  // upper half, so the caller has to set it.
  if (fields.flags & format::kFileLargeSizes) {
    AppendLe32(body, static_cast<std::uint32_t>(fields.packedSize >> 32));
    AppendLe32(body, static_cast<std::uint32_t>(fields.unpackedSize >> 32));
  }
  // An explicit nameLength may differ from the real name, whose bytes are still written in full.
  AppendLe16(body, fields.nameLength ? *fields.nameLength : static_cast<std::uint16_t>(fields.name.size()));
  AppendText(body, fields.name);
  AppendBytes(body, fields.trailing);
  return BuildBlock(format::kTypeFile, fields.flags, body, tweaks);
}

ByteVector BuildDirectoryHeader(const DirectoryHeaderFields& fields, const BlockTweaks& tweaks) {
  ByteVector body;
  AppendLe32(body, fields.attributes);
  AppendLe16(body, fields.nameLength ? *fields.nameLength : static_cast<std::uint16_t>(fields.name.size()));
  AppendText(body, fields.name);
  AppendBytes(body, fields.trailing);
  return BuildBlock(format::kTypeDirectory, fields.flags, body, tweaks);
}

ByteVector BuildCommentBlock(std::uint16_t flags, std::span<const std::uint8_t> text, const BlockTweaks& tweaks) {
  // Six zero bytes separate head and text, giving the 13 bytes of kCommentHeaderSize.
  ByteVector body(6, 0);
  AppendBytes(body, text);
  return BuildBlock(format::kTypeComment, flags, body, tweaks);
}

ByteVector BuildTaggedSubBlock(std::uint16_t flags, const char (&tag)[5], std::span<const std::uint8_t> body,
                               const BlockTweaks& tweaks) {
  ByteVector all(tag, tag + 4);
  AppendBytes(all, body);
  return BuildBlock(format::kTypeTagged, flags, all, tweaks);
}

// Gives the same layout as ExactTimesBlock, but as a finished block with the caller's flags
// instead of a link for BuildChain.
ByteVector BuildExactTimesSubBlock(std::uint16_t flags, const platform::FileTime& creation,
                                   const platform::FileTime& lastAccess, const platform::FileTime& lastWrite,
                                   const BlockTweaks& tweaks) {
  ByteVector body;
  for (const platform::FileTime* time : {&creation, &lastAccess, &lastWrite}) {
    AppendLe32(body, time->lowDateTime);
    AppendLe32(body, time->highDateTime);
  }
  return BuildTaggedSubBlock(flags, "PHLB", body, tweaks);
}

ByteVector BuildAuxDataBlock(std::uint16_t flags, std::uint32_t auxValue, std::uint64_t auxCountB,
                             std::uint64_t auxCountA, const BlockTweaks& tweaks) {
  // Head 7, zeros 5, value 4 and two counts of 8 add up to 32 bytes. auxCountB is stored before
  // auxCountA.
  ByteVector body(5, 0);
  AppendLe32(body, auxValue);
  AppendLe64(body, auxCountB);
  AppendLe64(body, auxCountA);
  return BuildBlock(format::kTypeAuxData, flags, body, tweaks);
}

// Takes the counts in the opposite order to BuildAuxDataBlock. For auxCountA 1 and auxCountB 10
// the area is 2 * (256 + 10) = 532 bytes.
std::uint64_t AuxDataAreaSize(std::uint64_t auxCountA, std::uint64_t auxCountB) {
  return 2 * (256 * auxCountA + auxCountB);
}

// Has no body, so it is exactly the 7 bytes TailSize reserves before any stage.
ByteVector BuildEndBlock(std::uint16_t flags, const BlockTweaks& tweaks) {
  return BuildBlock(format::kTypeEnd, flags, {}, tweaks);
}

}  // namespace lbx
