// The adaptive delta channels and the channel filter's dispatch and grouping.
#include "codecs/filters/ChannelFilter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

namespace lbx {
namespace {

std::vector<DeltaState> FreshStates(std::uint32_t sampleKind) {
  std::vector<DeltaState> states(kChannelStates);
  ResetChannelFilter(states.data(), sampleKind);
  return states;
}

TEST(DeltaStateTest, ModeZeroPassesAndARampSwitchesToDistanceOne) {
  std::vector<DeltaState> states = FreshStates(0);
  std::vector<std::uint8_t> chunk(256);
  for (std::uint32_t k = 0; k < 256; ++k) chunk[k] = static_cast<std::uint8_t>(k);
  const std::vector<std::uint8_t> ramp = chunk;
  ChannelFilter(states.data(), 0, 1, chunk.data(), 256);
  EXPECT_EQ(chunk, ramp);  // mode 0 until the choice at the 256th sample
  EXPECT_EQ(states[0].mode, 1);
  EXPECT_EQ(states[0].mask, 511u);  // a change of choice

  // Now y = prev1 - x: residual 255 (-1) continues the ramp.
  std::vector<std::uint8_t> next(4, 255);
  ChannelFilter(states.data(), 0, 1, next.data(), 4);
  EXPECT_EQ(next, (std::vector<std::uint8_t>{0, 1, 2, 3}));
}

TEST(DeltaStateTest, StandingChoiceWidensTheMask) {
  DeltaState state;
  state.ByteReset(1, DeltaState::kStartMask);
  // Samples that keep distance 1 best: y = k, sent as x = prev1 - y = 255.
  std::uint32_t evaluations = 0;
  std::uint32_t lastMask = state.mask;
  for (std::uint32_t k = 0; k < 9000; ++k) {
    const std::uint8_t y = static_cast<std::uint8_t>(state.ByteStep4(k == 0 ? 0 : 255));
    ASSERT_EQ(y, static_cast<std::uint8_t>(k));
    if (state.mask != lastMask) {
      ++evaluations;
      lastMask = state.mask;
    }
  }
  EXPECT_EQ(state.mode, 1);
  EXPECT_EQ(state.mask, 0xFFFu);  // 255 -> 511 -> 1023 -> 2047 -> 4095, then stays
  EXPECT_EQ(evaluations, 4u);
}

TEST(DeltaStateTest, BufferStepsAgreeWithSingleSteps) {
  // The buffer forms keep the state in locals and run interleaved channels one
  // after the other; the single steps are what the packer walks. Stretches of
  // smooth and noisy bytes make the choice change, the start modes 5 to 7 are
  // those of a damaged raw block, and the chunks cut groups and evaluations.
  struct Case {
    std::uint32_t channels;  // 1 to 4: four candidates; 0: one channel, eight candidates
    std::int32_t startMode;
    std::uint32_t chunk;
  };
  const Case cases[] = {{1, 0, 70000}, {2, 3, 4097}, {3, 1, 1000}, {4, 4, 777}, {1, 6, 300}, {4, 7, 65536}, {0, 0, 5001},
                        {0, 8, 1024}};
  for (const Case& c : cases) {
    std::mt19937 random(c.channels * 10 + static_cast<std::uint32_t>(c.startMode));
    std::vector<std::uint8_t> data(70000);
    for (std::size_t i = 0; i < data.size(); ++i) {
      data[i] = static_cast<std::uint8_t>((i / 6000) % 2 == 0 ? i * (1 + i % 4) / 4 : random());
    }
    DeltaState buffer[4];
    DeltaState single[4];
    for (int j = 0; j < 4; ++j) {
      buffer[j].ByteReset(c.startMode, DeltaState::kStartMask);
      single[j].ByteReset(c.startMode, DeltaState::kStartMask);
    }
    const std::uint32_t width = c.channels == 0 ? 1 : c.channels;
    for (std::size_t at = 0; at < data.size(); at += c.chunk) {
      const std::uint32_t n = static_cast<std::uint32_t>(std::min<std::size_t>(c.chunk, data.size() - at));
      std::vector<std::uint8_t> fast(data.begin() + at, data.begin() + at + n);
      std::vector<std::uint8_t> slow = fast;
      if (c.channels == 0) {
        DeltaBytesWide(buffer[0], fast.data(), n);
      } else if (c.channels == 1) {
        DeltaBytes(buffer[0], fast.data(), n);
      } else {
        DeltaInterleavedBytes(buffer, c.channels, fast.data(), n);
      }
      for (std::uint32_t i = 0; i + width <= n; i += width) {
        for (std::uint32_t j = 0; j < width; ++j) {
          slow[i + j] = c.channels == 0 ? single[0].ByteStep8(slow[i + j]) : single[j].ByteStep4(slow[i + j]);
        }
      }
      ASSERT_EQ(fast, slow) << "channels " << c.channels << " chunk at " << at;
    }
    for (std::uint32_t j = 0; j < width; ++j) {
      EXPECT_EQ(buffer[j].mode, single[j].mode);
      EXPECT_EQ(buffer[j].mask, single[j].mask);
      EXPECT_EQ(buffer[j].sampleCount, single[j].sampleCount);
      for (int k = 0; k < 8; ++k) EXPECT_EQ(buffer[j].previousBytes[k], single[j].previousBytes[k]);
    }
  }
}

TEST(ChannelFilterTest, InterleavedChannelsLeaveTheIncompleteGroup) {
  std::vector<DeltaState> states = FreshStates(0);
  // Three ramps: after 256 samples each channel chooses distance 1.
  std::vector<std::uint8_t> first(768);
  for (std::uint32_t i = 0; i < 768; ++i) first[i] = static_cast<std::uint8_t>(i / 3 + 50 * (i % 3));
  ChannelFilter(states.data(), 0, 3, first.data(), 768);
  for (std::uint32_t j = 0; j < 3; ++j) EXPECT_EQ(states[j].mode, 1) << "channel " << j;

  // Ten bytes: three whole groups continue their ramps, byte 9 stays as it is.
  std::vector<std::uint8_t> chunk(10, 255);
  ChannelFilter(states.data(), 0, 3, chunk.data(), 10);
  EXPECT_EQ(chunk, (std::vector<std::uint8_t>{0, 50, 100, 1, 51, 101, 2, 52, 102, 255}));
}

TEST(ChannelFilterTest, GroupingRestartsAtEveryChunk) {
  std::vector<DeltaState> states = FreshStates(0);
  std::vector<std::uint8_t> first(512);
  for (std::uint32_t i = 0; i < 512; ++i) first[i] = static_cast<std::uint8_t>(i % 2 == 0 ? i / 2 : 200);
  ChannelFilter(states.data(), 0, 2, first.data(), 512);
  ASSERT_EQ(states[0].mode, 1);  // channel 0 ramps: distance 1
  ASSERT_EQ(states[1].mode, 0);  // channel 1 is constant: plain values

  // An odd chunk leaves its last byte; the next chunk starts again at channel 0.
  std::vector<std::uint8_t> odd = {255, 200, 7};
  ChannelFilter(states.data(), 0, 2, odd.data(), 3);
  EXPECT_EQ(odd, (std::vector<std::uint8_t>{0, 200, 7}));
  std::vector<std::uint8_t> even = {255, 200};
  ChannelFilter(states.data(), 0, 2, even.data(), 2);
  EXPECT_EQ(even, (std::vector<std::uint8_t>{1, 200}));
}

TEST(ChannelFilterTest, SixteenBitSamplesAreDeltasFromTheStart) {
  std::vector<DeltaState> states = FreshStates(1);
  // Mode 0 is distance 1: y = prev1 - x. Even samples ramp by 3, odd ones by
  // 1000, so after 256 samples distance 2 (mode 1) predicts best.
  std::vector<std::uint16_t> y(300);
  for (std::uint32_t k = 0; k < 300; ++k) y[k] = static_cast<std::uint16_t>(k % 2 == 0 ? 3 * k : 1000 * k + 7);
  std::vector<std::uint8_t> chunk(2 * 300 + 1);
  std::uint16_t prev1 = 0;
  std::uint16_t prev2 = 0;
  for (std::uint32_t k = 0; k < 300; ++k) {
    const std::uint16_t x = static_cast<std::uint16_t>((k < 256 ? prev1 : prev2) - y[k]);
    chunk[2 * k] = static_cast<std::uint8_t>(x);
    chunk[2 * k + 1] = static_cast<std::uint8_t>(x >> 8);
    prev2 = prev1;
    prev1 = y[k];
  }
  chunk[600] = 0x5A;
  ChannelFilter(states.data(), 1, 0, chunk.data(), 601);
  for (std::uint32_t k = 0; k < 300; ++k) {
    ASSERT_EQ(static_cast<std::uint16_t>(chunk[2 * k] | (chunk[2 * k + 1] << 8)), y[k]) << "sample " << k;
  }
  EXPECT_EQ(chunk[600], 0x5A);
  EXPECT_EQ(states[0].mode, 1);
}

TEST(ChannelFilterTest, EightCandidatesFindDistanceEight) {
  std::vector<DeltaState> states = FreshStates(2);
  // Eight lanes, each a ramp of its own step: only distance 8 gives few residuals.
  std::mt19937 random(5);
  std::uint8_t offset[8];
  for (std::uint8_t& o : offset) o = static_cast<std::uint8_t>(random());
  std::vector<std::uint8_t> chunk(256);
  for (std::uint32_t k = 0; k < 256; ++k) {
    chunk[k] = static_cast<std::uint8_t>(offset[k % 8] + (k / 8) * (2 * (k % 8) + 1));
  }
  const std::vector<std::uint8_t> expected = chunk;
  ChannelFilter(states.data(), 2, 0, chunk.data(), 256);
  EXPECT_EQ(chunk, expected);
  EXPECT_EQ(states[0].mode, 8);
}

TEST(ChannelFilterTest, OtherParametersChangeNothing) {
  const std::pair<std::uint32_t, std::uint32_t> cases[] = {{0, 0}, {0, 5}, {3, 1}, {255, 2}};
  for (const auto& [sampleKind, channelCount] : cases) {
    std::vector<DeltaState> states = FreshStates(0);
    for (DeltaState& state : states) state.mode = 1;
    std::vector<std::uint8_t> chunk = {9, 8, 7, 6, 5};
    ChannelFilter(states.data(), sampleKind, channelCount, chunk.data(), 5);
    EXPECT_EQ(chunk, (std::vector<std::uint8_t>{9, 8, 7, 6, 5})) << sampleKind << "/" << channelCount;
  }
}

}  // namespace
}  // namespace lbx
