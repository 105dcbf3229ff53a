// The bit reader: word-based bit order, Skip across words, the refill at word
// 4088 and short entries.
#include "codecs/BitReader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "MemorySource.h"

namespace lbx {
namespace {

using test::MemorySource;

// Bit i of the stream as the format defines it: bit 31 - i % 32 of the i / 32-th
// little-endian word.
std::uint32_t ReferenceField(const std::vector<std::uint8_t>& bytes, std::uint64_t position, std::uint32_t n) {
  // Works bit by bit on the byte array, so it shares no buffering with the reader it checks. It
  // has no bounds check: position + n must stay within the whole 4-byte words of bytes.
  std::uint32_t value = 0;
  for (std::uint32_t k = 0; k < n; ++k) {
    const std::uint64_t bit = position + k;
    const std::uint64_t word = bit / 32;
    // The last byte of a little-endian word holds its top bits: stream bit 0 has inWord 31, which
    // is bit 7 of byte 3, and stream bit 24 is bit 7 of byte 0.
    const std::uint32_t inWord = 31 - static_cast<std::uint32_t>(bit % 32);
    const std::uint32_t byteInWord = inWord / 8;
    const std::uint8_t byte = bytes[word * 4 + byteInWord];
    value = (value << 1) | ((byte >> (inWord % 8)) & 1);
  }
  return value;
}

std::vector<std::uint8_t> RandomBytes(std::size_t n, std::uint32_t seed) {
  std::mt19937 random(seed);
  std::vector<std::uint8_t> bytes(n);
  for (std::uint8_t& b : bytes) b = static_cast<std::uint8_t>(random());
  return bytes;
}

TEST(BitReaderTest, ReadsFieldsMostSignificantBitFirstFromLittleEndianWords) {
  MemorySource source({0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0});
  BitReader bits;
  bits.Attach(&source);
  bits.Reset();
  EXPECT_EQ(bits.Peek(), 0x78563412u);
  EXPECT_EQ(bits.ReadBits(4), 0x7u);
  EXPECT_EQ(bits.ReadBits(8), 0x85u);
  EXPECT_EQ(bits.ReadBits(20), 0x63412u);
  // 4 + 8 + 20 bits use up the first word, so this field is the top byte of the second,
  // 0xF0DEBC9A.
  EXPECT_EQ(bits.ReadBits(8), 0xF0u);
}

TEST(BitReaderTest, FlagsAndZeroWidthFields) {
  MemorySource source({0x00, 0x00, 0x00, 0xA0});  // word 0xA0000000: bits 1 0 1 0 ...
  BitReader bits;
  bits.Attach(&source);
  bits.Reset();
  // A zero-width read must not move the stream: the flags around it still see 1, 0, 1, 0.
  EXPECT_EQ(bits.ReadBits(0), 0u);
  EXPECT_EQ(bits.ReadFlag(), 1u);
  EXPECT_EQ(bits.ReadFlag(), 0u);
  EXPECT_EQ(bits.ReadBits(0), 0u);
  EXPECT_EQ(bits.ReadFlag(), 1u);
  EXPECT_EQ(bits.ReadFlag(), 0u);
}

TEST(BitReaderTest, SkipOfThirtyTwoMovesExactlyOneWord) {
  const std::vector<std::uint8_t> bytes = RandomBytes(64, 1);
  MemorySource source(bytes);
  BitReader bits;
  bits.Attach(&source);

  bits.Reset();
  bits.Skip(32);
  EXPECT_EQ(bits.Peek(), ReferenceField(bytes, 32, 32));

  source.Set(bytes);
  bits.Reset();
  // 31 + 32 = 63 is word 1, offset 31, so Peek joins the last bit of word 1 to the top 31 bits of
  // word 2.
  bits.Skip(31);
  bits.Skip(32);
  EXPECT_EQ(bits.Peek(), ReferenceField(bytes, 63, 32));  // one word on, offset still 31
  bits.Skip(1);
  EXPECT_EQ(bits.Peek(), ReferenceField(bytes, 64, 32));
}

TEST(BitReaderTest, RefillAtWord4088ContinuesTheStreamSeamlessly) {
  const std::vector<std::uint8_t> bytes = RandomBytes(40000, 2);
  MemorySource source(bytes);
  BitReader bits;
  bits.Attach(&source);
  bits.Reset();

  // Up to 8 bits before byte 16352, then one field across it.
  const std::uint64_t boundary = 16352ull * 8;
  std::uint64_t position = 0;
  while (position + 31 <= boundary - 8) {
    ASSERT_EQ(bits.ReadBits(31), ReferenceField(bytes, position, 31));
    position += 31;
  }
  // The loop ends at bit 130789 after 4219 reads, so lead is 19 and reaches 130808. The 20-bit
  // field then takes 8 bits before the boundary and 12 after it.
  const std::uint32_t lead = static_cast<std::uint32_t>(boundary - 8 - position);
  EXPECT_EQ(bits.ReadBits(lead), ReferenceField(bytes, position, lead));
  position += lead;
  EXPECT_EQ(bits.ReadBits(20), ReferenceField(bytes, position, 20));
  position += 20;

  // Fields of every width on through the following refills.
  std::uint32_t width = 1;
  while (position + 64 < bytes.size() * 8 - 64) {
    ASSERT_EQ(bits.ReadBits(width), ReferenceField(bytes, position, width)) << "at bit " << position;
    position += width;
    width = width % 32 + 1;
  }
  // Each refill asks for 32 bytes less than the first request, as bytes 16352 to 16383 are already
  // loaded. The last one can deliver only 40000 - 32736 = 7264 bytes.
  EXPECT_EQ(source.requests, (std::vector<std::uint32_t>{16384, 16352, 16352}));
}

TEST(BitReaderTest, ShortEntryFillsOnlyWhatItHas) {
  const std::vector<std::uint8_t> bytes = RandomBytes(100, 3);
  MemorySource source(bytes);
  BitReader bits;
  bits.Attach(&source);
  bits.Reset();
  // 61 reads use 793 of the 800 bits; the last 7 are left unread.
  for (std::uint64_t position = 0; position + 13 <= 800; position += 13) {
    ASSERT_EQ(bits.ReadBits(13), ReferenceField(bytes, position, 13));
  }
  EXPECT_EQ(source.requests, (std::vector<std::uint32_t>{16384}));
}

// The entry's data end where the source stops delivering: the bytes behind
// them read as zeros, a few of them (the read-ahead allowance) may be taken in,
// and the first bit past that allowance is damaged data, seen at the refill
// point wherever the end falls: in the first fill, in a later one, within the
// words a refill keeps, or exactly at a fill's end.
TEST(BitReaderTest, ReadingPastTheDataEndAndItsAllowanceIsDamage) {
  const std::size_t sizes[] = {0, 3, 100, 16340, 16352, 16355, 16380, 16384, 16384 + 16352, 40000};
  for (const std::size_t size : sizes) {
    SCOPED_TRACE(size);
    std::vector<std::uint8_t> bytes = RandomBytes(size, 4);
    MemorySource source(bytes);
    BitReader bits;
    bits.Attach(&source);
    ResultCode result = kResultOk;
    bits.Reset(&result);
    bytes.resize(size + BitReader::kReadAheadBytes + 8, 0);  // what the stream reads as

    // Up to the last bit of the allowance, with whatever field widths fall.
    const std::uint64_t allowed = (size + BitReader::kReadAheadBytes) * 8;
    std::uint64_t position = 0;
    std::uint32_t width = 1;
    while (position + width < allowed) {
      ASSERT_EQ(bits.ReadBits(width), ReferenceField(bytes, position, width)) << "at bit " << position;
      position += width;
      width = width % 32 + 1;
    }
    bits.Skip(static_cast<std::uint32_t>(allowed - 1 - position));
    EXPECT_EQ(bits.Peek() >> 31, 0u);
    EXPECT_EQ(result, kResultOk);
    const std::size_t requests = source.requests.size();

    bits.Skip(1);
    EXPECT_EQ(result, kResultInvalidData);
    // The end is not asked for again, and reading on stays inside the buffer.
    for (int i = 0; i < 3 * 4096; ++i) bits.Skip(32);
    EXPECT_EQ(source.requests.size(), requests);
    EXPECT_EQ(result, kResultInvalidData);
  }
}

// An earlier failure (a volume that could not be opened, say) is the one kept.
TEST(BitReaderTest, AnOverrunKeepsAnEarlierFailure) {
  MemorySource source(RandomBytes(20, 5));
  BitReader bits;
  bits.Attach(&source);
  ResultCode result = kResultCancelled;
  bits.Reset(&result);
  for (int i = 0; i < 16; ++i) bits.Skip(32);
  EXPECT_EQ(result, kResultCancelled);
}

}  // namespace
}  // namespace lbx
