/*
 * Builds single archive blocks in memory and compares them with bytes fixed in advance, without
 * writing a file. One group of cases checks complete blocks, check bytes included; the others look
 * at chosen offsets, at values stored wrong on request, and at the smallest blocks. The fields are
 * little-endian, and the size field normally counts the whole block from its first check byte.
 */
#include "packer/BlockWriter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lbx {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Splits each unit into low and high byte explicitly, so the result does not depend on the byte
// order of the machine.
Bytes Utf16Le(const std::u16string& text) {
  Bytes bytes;
  for (char16_t unit : text) AppendLe16(bytes, static_cast<std::uint16_t>(unit));
  return bytes;
}

// Expected bytes worked out by hand from the format tables; the two check
// bytes come from the standard CRC-32 (complemented, low 16 bits) of bytes 2 on.
struct ExactCase {
  // Printed when the bytes differ, to tell which case failed.
  const char* what;
  Bytes actual;
  Bytes expected;
};

std::vector<ExactCase> ExactCases() {
  FileHeaderFields plain;
  // The dictionary index shares the flags word: index 1 appears below as 0x0100, stored as 0x00,
  // 0x01.
  plain.flags = format::DictionaryFlags(1);
  plain.dataCrc = 0xC9EF5979u;  // raw register over "hello"
  plain.attributes = 0x20;
  plain.dosDateTime = 0x5A2B3C4D;
  plain.packedSize = 5;
  plain.unpackedSize = 5;
  plain.name = "a.txt";

  FileHeaderFields large;
  large.flags = format::kFileLargeSizes;
  large.streamHeaderFlag = 1;
  large.method = 3;
  large.dataCrc = 0x11223344u;
  large.attributes = 0x21;
  large.dosDateTime = 0x01020304;
  // Both sizes have different low and high halves, because the wide layout does not keep a value
  // together: the low halves stay at 25 and 29, and the high halves follow at 33 and 37. A swapped
  // pair would show.
  large.packedSize = 0x0000000189ABCDEFull;
  large.unpackedSize = 0x0000000200000010ull;
  large.name = "b\\c";

  DirectoryHeaderFields folder;
  folder.name = "docs";

  // The size field can be checked by adding up: 35 fixed bytes and 5 of name give 0x28, the wide
  // header has 43 and 3 for 0x2E, and the folder header 13 and 4 for 0x11.
  return {
      {"end block", BuildEndBlock(), {0x3E, 0x2B, 'S', 0x00, 0x00, 0x07, 0x00}},
      {"solid main header",
       BuildMainHeader(format::kMainSolid),
       {0x37, 0xBC, 'R', 0x04, 0x00, 0x19, 0x00, '-', 'l', 'b', 'x', '-', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"file header, 32-bit sizes, dictionary index 1",
       BuildFileHeader(plain),
       {0xF0, 0x39, 'D',  0x00, 0x01, 0x28, 0x00, 0x00, 0x00, 0x00, 0x00, 0x14, 0x00, 0x79,
        0x59, 0xEF, 0xC9, 0x20, 0x00, 0x00, 0x00, 0x4D, 0x3C, 0x2B, 0x5A, 0x05, 0x00, 0x00,
        0x00, 0x05, 0x00, 0x00, 0x00, 0x05, 0x00, 'a',  '.',  't',  'x',  't'}},
      {"file header, 64-bit sizes: name length moves to offset 41",
       BuildFileHeader(large),
       {0x02, 0xEE, 'D',  0x80, 0x00, 0x2E, 0x00, 0x01, 0x00, 0x00, 0x00, 0x14, 0x03, 0x44, 0x33, 0x22,
        0x11, 0x21, 0x00, 0x00, 0x00, 0x04, 0x03, 0x02, 0x01, 0xEF, 0xCD, 0xAB, 0x89, 0x10, 0x00, 0x00,
        0x00, 0x01, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x03, 0x00, 'b',  '\\', 'c'}},
      {"folder header",
       BuildDirectoryHeader(folder),
       {0x1E, 0x5A, 'V', 0x00, 0x00, 0x11, 0x00, 0x10, 0x00, 0x00, 0x00, 0x04, 0x00, 'd', 'o', 'c', 's'}},
      {"UTF-16 comment",
       BuildCommentBlock(format::kCommentUtf16, Utf16Le(u"h\u00E9")),
       {0x6D, 0x4A, 'C', 0x00, 0x40, 0x11, 0x00, 0, 0, 0, 0, 0, 0, 'h', 0x00, 0xE9, 0x00}},
  };
}

TEST(BlockWriter, BlocksMatchTheFormatByteForByte) {
  for (const ExactCase& c : ExactCases()) {
    EXPECT_EQ(c.actual, c.expected) << c.what;
  }
}

TEST(BlockWriter, SubBlockAndAuxiliaryFieldsStandAtTheirOffsets) {
  // Each time is a low and a high half with its own digits, so that a swap of halves or of whole
  // times is noticed.
  const ByteVector times = BuildExactTimesSubBlock(format::kChainedBlockFollows, {0x11111111, 0x01D00001},
                                                   {0x22222222, 0x01D00002}, {0x33333333, 0x01D00003});
  ASSERT_EQ(times.size(), format::kExactTimesBlockSize);
  EXPECT_EQ(std::string(times.begin() + 7, times.begin() + 11), "PHLB");
  EXPECT_EQ(times[2], 'I');
  EXPECT_EQ(times[4], 0x80);
  // Three 8-byte times in a row, the first right behind the 7-byte head and the 4-byte tag.
  const std::size_t offsets[] = {11, 19, 27};
  for (int i = 0; i < 3; ++i) {
    const std::uint8_t digit = static_cast<std::uint8_t>(0x11 * (i + 1));
    EXPECT_EQ(times[offsets[i]], digit) << "time " << i;
    EXPECT_EQ(times[offsets[i] + 4], i + 1) << "high half of time " << i;
  }

  const ByteVector aux = BuildAuxDataBlock(0, 0xA1B2C3D4u, 0x0102030405060708ull, 3);
  ASSERT_EQ(aux.size(), format::kAuxDataBlockSize);
  EXPECT_EQ(aux[2], 'X');
  // Both ends of each number are enough to prove its place and byte order: the 32-bit value fills
  // 12 to 15 and the 64-bit one 16 to 23.
  EXPECT_EQ(aux[12], 0xD4);
  EXPECT_EQ(aux[15], 0xA1);
  EXPECT_EQ(aux[16], 0x08);
  EXPECT_EQ(aux[23], 0x01);
  EXPECT_EQ(aux[24], 3);
  // The first argument counts in steps of 256 and the total is doubled: 2 * (768 + 5) = 1546.
  EXPECT_EQ(AuxDataAreaSize(3, 5), 2u * (256 * 3 + 5));
}

TEST(BlockWriter, TweaksStoreWrongValuesOnPurpose) {
  FileHeaderFields fields;
  fields.name = "x";
  // Overrides the length field alone; the name in the block is still the single character.
  fields.nameLength = 300;  // reaches beyond the block
  const ByteVector honest = BuildFileHeader(fields);
  const ByteVector damaged = BuildFileHeader(fields, {.headerCheck = 0x1234, .blockSize = 9});
  // The tweaked size of 9 changes the field and not the number of bytes built.
  ASSERT_EQ(honest.size(), damaged.size());
  EXPECT_EQ(honest[33] | (honest[34] << 8), 300);
  EXPECT_EQ(damaged[0] | (damaged[1] << 8), 0x1234);
  EXPECT_EQ(damaged[5] | (damaged[6] << 8), 9);
  // Makes sure that the value 0x1234 above came from the tweak and is not the true check by
  // chance.
  EXPECT_NE(honest[0] | (honest[1] << 8), 0x1234);

  // A repaired block checks again, and the check follows every byte from offset 2 on.
  ByteVector repaired = damaged;
  // The check is taken over the whole vector, not over the 9 bytes the size field claims.
  UpdateBlockCheck(repaired);
  EXPECT_EQ(repaired[0] | (repaired[1] << 8), BlockCheck(repaired.data(), repaired.size()));
  ByteVector changed = honest;
  changed[2] ^= 1;
  EXPECT_NE(BlockCheck(changed.data(), changed.size()), BlockCheck(honest.data(), honest.size()));
}

TEST(BlockWriter, EmptyCommentIsTheThirteenByteBlock) {
  // Empty text is valid input and leaves the fixed fields alone.
  const ByteVector none = BuildCommentBlock(0, {});
  EXPECT_EQ(none.size(), format::kCommentHeaderSize);
  const ByteVector main = BuildMainHeader(0, 12);
  EXPECT_EQ(main.size(), format::kMainHeaderMinSize);
}

}  // namespace
}  // namespace lbx
