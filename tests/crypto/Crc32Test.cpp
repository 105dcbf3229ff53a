#include "crypto/Crc32.h"
#include "crypto/Crc32Forms.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

namespace lbx {
namespace {

// Bit-at-a-time reference of the raw register update, straight from the polynomial.
std::uint32_t ReferenceCrc(std::uint32_t crc, const unsigned char* data, std::size_t length) {
  for (std::size_t i = 0; i < length; ++i) {
    crc ^= data[i];
    for (int bit = 0; bit < 8; ++bit) {
      crc = (crc & 1u) ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
    }
  }
  return crc;
}

std::vector<unsigned char> RandomBytes(std::size_t size, std::uint32_t seed) {
  std::mt19937 generator(seed);
  std::vector<unsigned char> bytes(size);
  for (auto& b : bytes) {
    b = static_cast<unsigned char>(generator());
  }
  return bytes;
}

// From a zero register one byte i yields table entry i, so this checks every stored
// constant against the polynomial.
TEST(Crc32Test, TableMatchesPolynomial) {
  for (unsigned i = 0; i < 256; ++i) {
    const unsigned char byte = static_cast<unsigned char>(i);
    EXPECT_EQ(Crc32Update(0, &byte, 1), ReferenceCrc(0, &byte, 1)) << "entry " << i;
  }
  const unsigned char one = 1;
  const unsigned char last = 255;
  EXPECT_EQ(Crc32Update(0, &one, 1), 0x77073096u);
  EXPECT_EQ(Crc32Update(0, &last, 1), 0x2D02EF8Du);
}

TEST(Crc32Test, KnownValuesAreRawRegisters) {
  struct Case {
    const char* text;
    std::uint32_t standardCrc;  // with the customary inversions
  };
  const Case cases[] = {
      {"", 0x00000000u},
      {"a", 0xE8B7BE43u},
      {"123456789", 0xCBF43926u},
      {"The quick brown fox jumps over the lazy dog", 0x414FA339u},
  };
  for (const Case& c : cases) {
    const auto length = static_cast<std::uint32_t>(std::strlen(c.text));
    EXPECT_EQ(Crc32Update(0xFFFFFFFFu, c.text, length), ~c.standardCrc) << '"' << c.text << '"';
  }
}

TEST(Crc32Test, NullDataAndZeroLength) {
  const unsigned char data[4] = {1, 2, 3, 4};
  for (std::uint32_t reg : {0u, 1u, 0xFFFFFFFFu, 0x12345678u}) {
    EXPECT_EQ(Crc32Update(reg, data, 0), reg);
    EXPECT_EQ(Crc32Update(reg, nullptr, 0), 0u);
    EXPECT_EQ(Crc32Update(reg, nullptr, 4), 0u);
    EXPECT_EQ(Crc32Update(reg, nullptr, 0xFFFFFFFFu), 0u);
  }
}

// Every start alignment against every short length exercises the single-byte lead-in,
// the eight-byte rounds and the 0 to 7 byte tail in all their combinations. The
// portable form is checked by name as well, since Crc32Update hands all but the
// shortest inputs to the multiply form where the processor has it.
TEST(Crc32Test, AnyStartAndLengthMatchesReference) {
  const struct {
    const char* name;
    std::uint32_t (*update)(std::uint32_t, const void*, std::uint32_t);
  } forms[] = {{"selected", Crc32Update}, {"portable", Crc32UpdatePortable}};
  const std::vector<unsigned char> buffer = RandomBytes(4096 + 64, 7);
  for (const auto& form : forms) {
    for (std::size_t start = 0; start < 16; ++start) {
      for (std::size_t length = 0; length <= 80; ++length) {
        const std::uint32_t expected = ReferenceCrc(0xA5A5A5A5u, buffer.data() + start, length);
        ASSERT_EQ(form.update(0xA5A5A5A5u, buffer.data() + start, static_cast<std::uint32_t>(length)),
                  expected)
            << form.name << " start " << start << " length " << length;
      }
      const std::size_t length = 4096 + (start % 8);
      EXPECT_EQ(form.update(0xFFFFFFFFu, buffer.data() + start, static_cast<std::uint32_t>(length)),
                ReferenceCrc(0xFFFFFFFFu, buffer.data() + start, length))
          << form.name << " start " << start;
    }
  }
}

TEST(Crc32Test, AnySplitGivesTheSameRegister) {
  const std::vector<unsigned char> buffer = RandomBytes(300, 11);
  const auto size = static_cast<std::uint32_t>(buffer.size());
  const std::uint32_t whole = Crc32Update(0xFFFFFFFFu, buffer.data(), size);

  for (std::uint32_t cut = 0; cut <= size; ++cut) {
    std::uint32_t crc = Crc32Update(0xFFFFFFFFu, buffer.data(), cut);
    crc = Crc32Update(crc, buffer.data() + cut, size - cut);
    ASSERT_EQ(crc, whole) << "cut at " << cut;
  }

  std::mt19937 generator(3);
  for (int trial = 0; trial < 200; ++trial) {
    std::uint32_t crc = 0xFFFFFFFFu;
    std::uint32_t offset = 0;
    while (offset < size) {
      const std::uint32_t piece = std::min<std::uint32_t>(size - offset, generator() % 24);
      crc = Crc32Update(crc, buffer.data() + offset, piece);
      offset += piece;
    }
    ASSERT_EQ(crc, whole) << "trial " << trial;
  }
}

// A block check: the raw register over everything from offset 2, started at
// 0xFFFFFFFF, must match the little-endian 16-bit value at offset 0 in its low bits.
bool BlockIntact(const unsigned char* block, std::uint32_t blockSize) {
  const std::uint32_t crc = Crc32Update(0xFFFFFFFFu, block + 2, blockSize - 2);
  const std::uint32_t stored = block[0] | (static_cast<std::uint32_t>(block[1]) << 8);
  return (crc & 0xFFFFu) == stored;
}

TEST(Crc32Test, BlockCheckUsesLowSixteenBits) {
  // Check value worked out independently as the low 16 bits of the complemented
  // standard CRC-32 of bytes 2 to 12.
  const unsigned char block[13] = {0x03, 0x41, 0x73, 0x00, 0x01, 0x0D, 0x00,
                                   'l',  'b',  'x',  0x01, 0x02, 0x03};
  EXPECT_TRUE(BlockIntact(block, sizeof block));

  for (std::size_t i = 0; i < sizeof block; ++i) {
    unsigned char altered[sizeof block];
    std::memcpy(altered, block, sizeof block);
    altered[i] ^= 0x10;
    EXPECT_FALSE(BlockIntact(altered, sizeof altered)) << "byte " << i;
  }
}

}  // namespace
}  // namespace lbx
