// The window output part: match copies of every overlap against a byte-by-byte
// reference, flushes at the window end, and window sizes.
#include "codecs/WindowOutput.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "DecodeHarness.h"

namespace lbx {
namespace {

using test::DecodeHarness;

TEST(WindowOutputTest, CopyMatchEqualsTheByteByByteCopy) {
  constexpr std::uint32_t kWindow = 1u << 15;
  DecodeHarness harness;
  harness.BeginEntry({}, 1u << 30);
  WindowOutput output;
  output.Attach(&harness.context);
  ASSERT_EQ(output.ResizeWindow(0, kWindow), kResultOk);

  std::vector<std::uint8_t> ring(kWindow, 0);
  std::uint32_t position = 0;
  std::mt19937 random(1);
  for (std::uint32_t i = 0; i < 3000; ++i) output.PutByte(ring[position++] = static_cast<std::uint8_t>(random()));
  std::vector<std::uint8_t> written;
  // Gaps 1 to 9 and longer, copies that overlap, wrap the source or the
  // destination, and distances of the window size and beyond (which wrap).
  const std::uint32_t distances[] = {1, 2, 3, 7, 8, 9, 16, 100, 2999, kWindow - 1, kWindow, kWindow + 5, 5 * kWindow};
  for (int round = 0; round < 400; ++round) {
    const std::uint32_t distance = distances[random() % std::size(distances)];
    const std::uint32_t length = 1 + random() % (round % 7 == 0 ? 20000 : 300);
    output.CopyMatch(length, distance);
    for (std::uint32_t k = 0; k < length; ++k) {
      ring[position & (kWindow - 1)] = ring[(position - distance) & (kWindow - 1)];
      ++position;
    }
    ASSERT_EQ(output.writePos, position & (kWindow - 1));
    ASSERT_EQ(std::vector<std::uint8_t>(output.window, output.window + kWindow), ring) << "round " << round;
  }
  output.FlushWindow();
  const std::vector<std::uint8_t> out = harness.Output();
  ASSERT_EQ(out.size(), position);
  for (std::uint32_t k = position - kWindow; k < position; ++k) {
    ASSERT_EQ(out[k], ring[k & (kWindow - 1)]);
  }
}

TEST(WindowOutputTest, WindowSizesArePowersOfTwoFrom32KTo1G) {
  DecodeHarness harness;
  WindowOutput output;
  output.Attach(&harness.context);
  for (std::uint32_t size : {0u, 1u << 14, (1u << 15) + 1, 3u << 20, 1u << 31}) {
    harness.result = kResultOk;
    EXPECT_EQ(output.ResizeWindow(0, size), kResultInvalidData) << size;
    EXPECT_EQ(harness.result, kResultInvalidData);
  }
  harness.result = kResultOk;
  EXPECT_EQ(output.ResizeWindow(0, 1u << 15), kResultOk);
  EXPECT_EQ(output.windowSize, 1u << 15);
  // A running solid window keeps its size.
  EXPECT_EQ(output.ResizeWindow(4, 1u << 16), kResultInvalidData);
  EXPECT_EQ(output.windowSize, 1u << 15);
}

TEST(WindowOutputTest, FlushStopsWhenTheEntryIsComplete) {
  constexpr std::uint32_t kWindow = 1u << 15;
  DecodeHarness harness;
  harness.BeginEntry({}, kWindow);
  WindowOutput output;
  output.Attach(&harness.context);
  ASSERT_EQ(output.ResizeWindow(0, kWindow), kResultOk);
  for (std::uint32_t i = 0; i < kWindow; ++i) output.PutByte(static_cast<std::uint8_t>(i));
  EXPECT_EQ(output.writePos, 0u);
  EXPECT_EQ(output.flushedPos, kWindow);
  EXPECT_EQ(harness.record.outputRemaining, 0u);
  output.PutByte(1);
  output.FlushWindow();  // nothing may follow the entry's last byte
  EXPECT_EQ(harness.Output().size(), kWindow);
}

}  // namespace
}  // namespace lbx
