// The piecewise match copy against the byte-by-byte copy it stands for: every
// distance up to past the largest piece, lengths around each piece size, and
// the bytes behind the match, which it writes over and must put back.
#include "codecs/MatchCopy.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

namespace lbx {
namespace {

TEST(MatchCopyTest, EqualsTheByteByByteCopyAndKeepsTheBytesBehind) {
  constexpr std::uint32_t kBefore = 96;
  std::mt19937 random(3);
  for (std::uint32_t distance = 1; distance <= 70; ++distance) {
    for (std::uint32_t length : {1u, 2u, 3u, 4u, 7u, 8u, 9u, 13u, 15u, 16u, 17u, 31u, 32u, 33u, 47u, 48u, 49u, 64u, 65u, 100u, 259u}) {
      for (const bool slopIsZero : {false, true}) {
        // Behind the match: older bytes, or the zeros of memory never written.
        std::vector<std::uint8_t> buffer(kBefore + length + kMatchCopySlop);
        for (std::uint8_t& b : buffer) b = static_cast<std::uint8_t>(random());
        if (slopIsZero) std::fill(buffer.end() - kMatchCopySlop, buffer.end(), 0);
        std::vector<std::uint8_t> expected = buffer;
        for (std::uint32_t i = 0; i < length; ++i) expected[kBefore + i] = expected[kBefore + i - distance];
        CopyMatchWithSlop(buffer.data() + kBefore, distance, length, slopIsZero);
        ASSERT_EQ(buffer, expected) << "distance " << distance << ", length " << length << ", zeros " << slopIsZero;
      }
    }
  }
}

TEST(MatchCopyTest, SourceAheadEqualsTheForwardByteCopy) {
  std::mt19937 random(4);
  for (std::uint32_t gap = 16; gap <= 40; ++gap) {
    for (std::uint32_t length : {1u, 2u, 15u, 16u, 17u, 31u, 32u, 33u, 100u, 259u}) {
      for (const bool slopIsZero : {false, true}) {
        std::vector<std::uint8_t> buffer(gap + length + kMatchCopySlop);
        for (std::uint8_t& b : buffer) b = static_cast<std::uint8_t>(random());
        // The bytes after the match are zeros where the caller says so; they
        // are also the source's, so the expected copy reads the zeros too.
        if (slopIsZero) std::fill(buffer.begin() + length, buffer.begin() + length + kMatchCopySlop, 0);
        std::vector<std::uint8_t> expected = buffer;
        for (std::uint32_t i = 0; i < length; ++i) expected[i] = expected[i + gap];
        CopyAheadWithSlop(buffer.data(), buffer.data() + gap, length, slopIsZero);
        ASSERT_EQ(buffer, expected) << "gap " << gap << ", length " << length << ", zeros " << slopIsZero;
      }
    }
  }
}

}  // namespace
}  // namespace lbx
