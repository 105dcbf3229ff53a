// The reader's block parsing against blocks made by the writer's raw layer,
// and the format's numbers, which reader and writer share, against the values
// of the format itself: a wrong number there would pass every round trip.
#include "archive/BlockFormat.h"

#include <gtest/gtest.h>

#include "ArchiveTestSupport.h"
#include "packer/BlockWriter.h"

namespace lbx {
namespace {

using archivetest::Bytes;
using archivetest::Concat;

// Each test builds blocks in memory with the writer's functions and hands the bytes to the
// reader's parsing functions, which must either return the values put in or refuse the block. No
// archive file is opened and no state passes between tests. Many cases sit just on either side of
// a limit: the end of the search window, the end of a block, or the switch to 64-bit sizes.
Bytes ToBytesOfMagic() { return archivetest::ToBytes("-lbx-"); }

TEST(FormatNumbers, AreTheFormatsOwn) {
  const struct {
    std::uint32_t value;
    std::uint32_t expected;
    const char* name;
  } numbers[] = {
      {format::kBlockHeadSize, 7, "block head"},
      {format::kTypeMain, 'R', "main"},
      {format::kTypeFile, 'D', "file"},
      {format::kTypeDirectory, 'V', "folder"},
      {format::kTypeComment, 'C', "comment"},
      {format::kTypeTagged, 'I', "tagged"},
      {format::kTypeAuxData, 'X', "auxiliary"},
      {format::kTypeSignature, 'A', "signature"},
      {format::kTypeEnd, 'S', "end"},
      {format::kMainSearchBytes, 262144, "main header search"},
      {format::kMainEncryptedDirectory, 0x0002, "encrypted directory"},
      {format::kMainSolid, 0x0004, "solid archive"},
      {format::kMainMultiVolume, 0x0008, "multi-volume"},
      {format::kMainLastVolume, 0x0010, "last volume"},
      {format::kMainComment, 0x0020, "archive comment"},
      {format::kMainSigned, 0x2000, "signed archive"},
      {format::kFileAes128, 0x0002, "AES-128"},
      {format::kFileSolid, 0x0004, "solid entry"},
      {format::kFileContinuedFromPrevious, 0x0008, "continued"},
      {format::kFileContinuesInNext, 0x0010, "continues"},
      {format::kEntryComment, 0x0020, "entry comment"},
      {format::kEntryOemName, 0x0040, "OEM name"},
      {format::kFileLargeSizes, 0x0080, "64-bit sizes"},
      {format::kFileDictionaryMask, 0x0F00, "dictionary"},
      {format::kFileAes256, 0x1000, "AES-256"},
      {format::kEntrySigned, 0x2000, "signed entry"},
      {format::kChainedBlockFollows, 0x8000, "chain"},
      {format::kCommentOem, 0x0040, "OEM comment"},
      {format::kCommentUtf16, 0x4000, "UTF-16 comment"},
      {format::kFileHeaderFixedSize, 35, "file header"},
      {format::kFileHeaderLargeFixedSize, 43, "file header with 64-bit sizes"},
      {format::kDirectoryHeaderFixedSize, 13, "folder header"},
      {format::kCommentHeaderSize, 13, "comment header"},
      {format::kMaxCommentBlockSize, 8192, "longest comment block"},
      {format::kMaxStoredName, 270, "longest name kept"},
      {format::kEntryVersion, 20, "entry version"},
      {format::kSignatureBlockSize, 520, "signature block"},
      {format::kSignatureVersion, 11, "signature version"},
      {format::kSignerCertificateOffset, 8, "certificate"},
      {format::kSignatureValueOffset, 392, "signature value"},
      {format::kSignaturePayloadSize, 68, "signature payload"},
      {format::kSignatureStoredMax, 4096, "longest stored signature block"},
  };
  for (const auto& n : numbers) EXPECT_EQ(n.value, n.expected) << n.name;
}

TEST(MainHeaderSearch, FoundOnlyWhereEighteenBytesFollowTheMagic) {
  const Bytes header = BuildMainHeader(0, 25);
  // 262119 + 25 = 262144: the header ends exactly at the end of the search window.
  struct Case {
    std::size_t offset;
    bool found;
  } cases[] = {{0, true}, {1000, true}, {262119, true}, {262120, false}, {262200, false}};
  for (const Case& c : cases) {
    // Filler in front places the header at the exact offset, and the zeros behind it make the file
    // longer than the window in the late cases. At 262120 the header is complete in the file, but
    // its last byte is the 262145th, one past what is searched.
    Bytes file(c.offset, 0x90);
    file.insert(file.end(), header.begin(), header.end());
    file.resize(file.size() + 1000, 0);
    const std::uint32_t searched = static_cast<std::uint32_t>(std::min<std::size_t>(file.size(), 262144));
    const std::int64_t at = blocks::FindMainHeaderIn(file.data(), searched);
    EXPECT_EQ(at, c.found ? static_cast<std::int64_t>(c.offset) : -1) << "offset " << c.offset;
  }
}

TEST(MainHeaderSearch, MagicAloneIsNoMainHeader) {
  Bytes wrongType = BuildMainHeader(0);
  wrongType[2] = 'Q';
  UpdateBlockCheck(wrongType);
  BlockTweaks badCheck;
  badCheck.headerCheck = 0x1234;
  const Bytes valid = BuildMainHeader(format::kMainSolid);
  // Program bytes holding the magic in other forms come first; the real header wins.
  Bytes file = Concat({Bytes(40, 0), ToBytesOfMagic(), Bytes(30, 0), wrongType, BuildMainHeader(0, 25, badCheck),
                       Bytes(3, 0), valid, Bytes(100, 0)});
  const std::size_t expected = file.size() - 100 - valid.size();
  EXPECT_EQ(blocks::FindMainHeaderIn(file.data(), static_cast<std::uint32_t>(file.size())),
            static_cast<std::int64_t>(expected));
  Bytes none = Concat({Bytes(40, 0), ToBytesOfMagic(), wrongType, Bytes(100, 0)});
  EXPECT_EQ(blocks::FindMainHeaderIn(none.data(), static_cast<std::uint32_t>(none.size())), -1);
}

TEST(BlockCheck, AnyAlteredByteFailsTheCheck) {
  const Bytes block = BuildEndBlock(0x1234);
  ASSERT_TRUE(blocks::BlockCheckHolds(block.data(), static_cast<std::uint32_t>(block.size())));
  // The flips cover the stored check value as well as the bytes it protects. Bytes 5 and 6 hold
  // the block size, so there 7 turns into 6 or 263, and a size that no longer matches the 7 bytes
  // supplied must fail too.
  for (std::size_t i = 0; i < block.size(); ++i) {
    Bytes altered = block;
    altered[i] ^= 0x01;
    EXPECT_FALSE(blocks::BlockCheckHolds(altered.data(), 7)) << "byte " << i;
  }
}

TEST(FileHeader, FieldsAtBothOffsetsOfTheNameLength) {
  for (bool large : {false, true}) {
    FileHeaderFields fields;
    fields.flags = large ? format::kFileLargeSizes : 0;
    fields.streamHeaderFlag = 1;
    fields.creatorByte = 7;
    fields.version = 20;
    fields.method = 3;
    fields.dataCrc = 0xA1B2C3D4u;
    fields.attributes = 0x21;
    fields.dosDateTime = 0x5A6B7C8Du;
    fields.packedSize = large ? 0x100000002ull : 2;
    fields.unpackedSize = large ? 0x300000004ull : 4;
    fields.name = "dir\\file.txt";
    const Bytes block = BuildFileHeader(fields);
    ASSERT_EQ(blocks::Le16(block.data() + (large ? 41 : 33)), fields.name.size());
    blocks::ParsedFileHeader parsed;
    ASSERT_TRUE(blocks::ParseFileHeader(block.data(), static_cast<std::uint32_t>(block.size()), &parsed));
    EXPECT_EQ(parsed.streamHeaderFlag, 1u);
    EXPECT_EQ(parsed.creatorByte, 7u);
    EXPECT_EQ(parsed.method, 3u);
    EXPECT_EQ(parsed.dataCrc, 0xA1B2C3D4u);
    EXPECT_EQ(parsed.attributes, 0x21u);
    EXPECT_EQ(parsed.dosDateTime, 0x5A6B7C8Du);
    EXPECT_EQ(parsed.packedSize, fields.packedSize);
    EXPECT_EQ(parsed.unpackedSize, fields.unpackedSize);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(parsed.name), parsed.nameLength), fields.name);
  }
}

TEST(FileHeader, FieldsBeyondTheBlockAreRefused) {
  FileHeaderFields fields;
  fields.name = "abc";
  fields.nameLength = 4;  // one byte more than the block holds
  Bytes block = BuildFileHeader(fields);
  blocks::ParsedFileHeader parsed;
  EXPECT_FALSE(blocks::ParseFileHeader(block.data(), static_cast<std::uint32_t>(block.size()), &parsed));
  fields.flags = format::kFileLargeSizes;
  fields.nameLength.reset();
  block = BuildFileHeader(fields);
  EXPECT_FALSE(blocks::ParseFileHeader(block.data(), 40, &parsed));  // high halves cut off
  DirectoryHeaderFields folder;
  folder.name = "d";
  folder.nameLength = 2;
  block = BuildDirectoryHeader(folder);
  blocks::ParsedDirectoryHeader parsedFolder;
  EXPECT_FALSE(blocks::ParseDirectoryHeader(block.data(), static_cast<std::uint32_t>(block.size()), &parsedFolder));
}

TEST(SubBlocks, TagsAuxiliaryDataAndExactTimes) {
  // Six different values, so that a mix-up of two times, or of the halves of one, would show.
  const platform::FileTime c{1, 2}, a{3, 4}, w{5, 6};
  const Bytes times = BuildExactTimesSubBlock(0, c, a, w);
  blocks::ExactTimes parsed;
  ASSERT_EQ(blocks::TagOf(times.data(), static_cast<std::uint32_t>(times.size())), blocks::SubBlockTag::ExactTimes);
  ASSERT_TRUE(blocks::ParseExactTimes(times.data(), static_cast<std::uint32_t>(times.size()), &parsed));
  EXPECT_EQ(parsed.creation.lowDateTime, 1u);
  EXPECT_EQ(parsed.lastAccess.highDateTime, 4u);
  EXPECT_EQ(parsed.lastWrite.lowDateTime, 5u);
  struct TagCase {
    // A reference to an array of five fits only a four-letter tag with its terminator; a literal
    // of another length does not compile.
    const char (&tag)[5];
    blocks::SubBlockTag kind;
  } tags[] = {{"SULB", blocks::SubBlockTag::Ignored},
              {"DSLB", blocks::SubBlockTag::DsPosition},
              {"LALB", blocks::SubBlockTag::LaPosition},
              {"XXXX", blocks::SubBlockTag::None}};
  for (const TagCase& t : tags) {
    // The payload is empty, so the tag alone has to decide the kind.
    const Bytes block = BuildTaggedSubBlock(0, t.tag, {});
    EXPECT_EQ(blocks::TagOf(block.data(), static_cast<std::uint32_t>(block.size())), t.kind) << t.tag;
  }
  const Bytes aux = BuildAuxDataBlock(0, 77, 3, 2);
  blocks::ParsedAuxData parsedAux;
  ASSERT_TRUE(blocks::ParseAuxData(aux.data(), static_cast<std::uint32_t>(aux.size()), &parsedAux));
  EXPECT_EQ(parsedAux.auxValue, 77u);
  // Compares the reader's size calculation with the writer's. The next line repeats it with plain
  // numbers, 2 * (512 + 3) = 1030, so that an error common to both would still be noticed.
  EXPECT_EQ(blocks::AuxDataAreaSize(parsedAux), AuxDataAreaSize(2, 3));
  EXPECT_EQ(blocks::AuxDataAreaSize(parsedAux), 2u * (256u * 2u + 3u));
}

}  // namespace
}  // namespace lbx
