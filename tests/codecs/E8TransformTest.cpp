// The call-operand transform on single chunks.
#include "codecs/filters/E8Transform.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace lbx {
namespace {

void PutLe32(std::vector<std::uint8_t>& chunk, std::size_t at, std::uint32_t v) {
  for (int k = 0; k < 4; ++k) chunk[at + k] = static_cast<std::uint8_t>(v >> (8 * k));
}

std::uint32_t GetLe32(const std::vector<std::uint8_t>& chunk, std::size_t at) {
  std::uint32_t v = 0;
  for (int k = 0; k < 4; ++k) v |= static_cast<std::uint32_t>(chunk[at + k]) << (8 * k);
  return v;
}

TEST(E8TransformTest, OperandRulesAtEntryPositionTen) {
  // The 0xE8 sits at byte 6 of a chunk that starts at entry position 4, so
  // P + i = 10.
  struct Case {
    std::uint32_t fileSize;
    std::int32_t operand;
    std::int32_t expected;
  };
  const Case cases[] = {
      {1000, 100, 90},       {1000, -5, 995},       {1000, -9, 991},
      {1000, -10, -10},      {1000, -20, -20},      {1000, 1000, 1000},
      {1000, 999, 989},      {1000, 0, 0},          {1000, INT32_MAX, INT32_MAX},
      {1000, INT32_MIN, INT32_MIN},
      // A file size of 2^31 or more reads as negative: the first rule never applies.
      {0x80000000u, 100, 100}, {0x80000000u, -5, 0x7FFFFFFB},
  };
  for (const Case& c : cases) {
    std::vector<std::uint8_t> chunk(300, 0);
    chunk[6] = 0xE8;
    PutLe32(chunk, 7, static_cast<std::uint32_t>(c.operand));
    UnpackRecord record{};
    record.callPosition = 4;
    record.callFileSize = c.fileSize;
    E8Transform(chunk.data(), 300, record);
    EXPECT_EQ(static_cast<std::int32_t>(GetLe32(chunk, 7)), c.expected) << "operand " << c.operand;
    EXPECT_EQ(record.callPosition, 304u);
  }
}

TEST(E8TransformTest, SkipsOperandsAndTheChunkTail) {
  std::vector<std::uint8_t> chunk(256, 0);
  // 0xE8 at 2 with operand 0x1EA becomes 0x1E8: its first byte is 0xE8 again,
  // but operand bytes are never taken for opcodes; the scan goes on at 7.
  chunk[2] = 0xE8;
  PutLe32(chunk, 3, 0x1EA);
  chunk[7] = 0xE8;
  PutLe32(chunk, 8, 50);
  // i < count - 7: byte 248 is looked at, byte 249 is not.
  chunk[248] = 0xE8;
  PutLe32(chunk, 249, 300);
  std::vector<std::uint8_t> tail = chunk;
  UnpackRecord record{};
  record.callFileSize = 100000;
  E8Transform(chunk.data(), 256, record);
  EXPECT_EQ(GetLe32(chunk, 3), 0x1E8u);
  EXPECT_EQ(GetLe32(chunk, 8), 43u);
  EXPECT_EQ(GetLe32(chunk, 249), 300u - 248u);

  tail[248] = 0;
  tail[249] = 0xE8;
  PutLe32(tail, 250, 300);
  const std::vector<std::uint8_t> before = tail;
  UnpackRecord again{};
  again.callFileSize = 100000;
  E8Transform(tail.data(), 256, again);
  EXPECT_EQ(std::vector<std::uint8_t>(tail.begin() + 249, tail.end()),
            std::vector<std::uint8_t>(before.begin() + 249, before.end()));
}

TEST(E8TransformTest, ShortChunkPassesButAdvancesThePosition) {
  std::vector<std::uint8_t> chunk(255, 0xE8);
  UnpackRecord record{};
  record.callPosition = 1000;
  record.callFileSize = 0x10000000;
  E8Transform(chunk.data(), 255, record);
  EXPECT_EQ(chunk, std::vector<std::uint8_t>(255, 0xE8));
  EXPECT_EQ(record.callPosition, 1255u);
}

}  // namespace
}  // namespace lbx
