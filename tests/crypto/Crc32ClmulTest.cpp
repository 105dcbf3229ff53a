// The carry-less multiply form against the portable table form. The portable
// form is checked against the polynomial itself in Crc32Test.cpp; here every
// path of the fast form (short inputs, single-lane folds, four-lane rounds, the
// reduction and the 0 to 15 byte tail) must give the same raw register.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "crypto/CpuFeatures.h"
#include "crypto/Crc32Forms.h"

namespace lbx {
namespace {

class Crc32ClmulTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!CpuHasPclmul()) GTEST_SKIP() << "no carry-less multiply on this processor";
  }

  // Random bytes with 64 bytes of slack so that every start alignment can be taken.
  static std::vector<unsigned char> RandomBuffer(std::size_t size, std::uint32_t seed) {
    std::mt19937 generator(seed);
    std::vector<unsigned char> bytes(size + 64);
    for (auto& b : bytes) b = static_cast<unsigned char>(generator());
    return bytes;
  }

  // A pointer whose address is `alignment` bytes past a 64-byte boundary.
  static const unsigned char* At(const std::vector<unsigned char>& buffer, std::size_t alignment) {
    const auto base = reinterpret_cast<std::uintptr_t>(buffer.data());
    return buffer.data() + ((alignment - base) & 63u);
  }
};

// Each start alignment against lengths that cover every mix of four-lane rounds,
// single 16-byte folds and tails, from registers that include the all-ones start.
TEST_F(Crc32ClmulTest, MatchesPortableAtEveryAlignment) {
  const std::vector<unsigned char> buffer = RandomBuffer(320, 1);
  std::mt19937 generator(2);
  for (std::size_t alignment = 0; alignment < 64; ++alignment) {
    const unsigned char* data = At(buffer, alignment);
    for (std::uint32_t length = 0; length <= 256; ++length) {
      for (std::uint32_t reg : {0u, 0xFFFFFFFFu, static_cast<std::uint32_t>(generator())}) {
        ASSERT_EQ(Crc32UpdateClmul(reg, data, length), Crc32UpdatePortable(reg, data, length))
            << "alignment " << alignment << " length " << length << " register " << reg;
      }
    }
  }
}

TEST_F(Crc32ClmulTest, MatchesPortableAtEveryLength) {
  const std::vector<unsigned char> buffer = RandomBuffer(4096, 3);
  std::mt19937 generator(4);
  for (std::uint32_t length = 0; length <= 4096; ++length) {
    const unsigned char* data = At(buffer, length % 64);
    const auto reg = static_cast<std::uint32_t>(generator());
    ASSERT_EQ(Crc32UpdateClmul(reg, data, length), Crc32UpdatePortable(reg, data, length))
        << "length " << length;
  }
}

// Long runs of four-lane rounds, as in whole output chunks and large blocks.
TEST_F(Crc32ClmulTest, MatchesPortableOnLargeBuffers) {
  const std::vector<unsigned char> buffer = RandomBuffer(3u << 20, 5);
  std::mt19937 generator(6);
  for (std::uint32_t length : {65536u, 65536u + 13u, (1u << 20) + 7u, (3u << 20) - 1u}) {
    for (std::size_t alignment : {0u, 1u, 15u, 37u}) {
      const unsigned char* data = At(buffer, alignment);
      const auto reg = static_cast<std::uint32_t>(generator());
      EXPECT_EQ(Crc32UpdateClmul(reg, data, length), Crc32UpdatePortable(reg, data, length))
          << "length " << length << " alignment " << alignment;
    }
  }
}

TEST_F(Crc32ClmulTest, NullDataAndZeroLength) {
  const std::vector<unsigned char> buffer = RandomBuffer(128, 7);
  for (std::uint32_t reg : {0u, 0xFFFFFFFFu, 0x12345678u}) {
    EXPECT_EQ(Crc32UpdateClmul(reg, buffer.data(), 0), reg);
    for (std::uint32_t length : {0u, 15u, 16u, 64u, 4096u, 0xFFFFFFFFu}) {
      EXPECT_EQ(Crc32UpdateClmul(reg, nullptr, length), 0u) << "length " << length;
    }
  }
}

}  // namespace
}  // namespace lbx
