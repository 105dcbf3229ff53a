// The bit counts that the method-5 encoder chooses by must be the bits it
// writes: a count that is off would not break a round trip, only every
// choice made by it.
#include <gtest/gtest.h>

#include <random>
#include <utility>
#include <vector>

#include "WavFiles.h"
#include "packer/audio/AudioEncoder.h"
#include "packer/audio/ChannelCoder.h"
#include "packer/audio/RiceCoder.h"
#include "packer/lz/LzBitWriter.h"

namespace lbx::test {
namespace {

std::vector<std::int32_t> Residuals(std::uint32_t n, std::uint32_t seed, std::int32_t spread) {
  std::mt19937 random(seed);
  std::vector<std::int32_t> r(n);
  for (std::int32_t& v : r) {
    v = static_cast<std::int32_t>(random() % (2 * spread + 1)) - spread;
    if (random() % 97 == 0) v *= 40;  // now and then a loud one
  }
  return r;
}

TEST(AudioCodingTest, RiceBitCountsAreTheBitsWritten) {
  for (const std::int32_t spread : {0, 1, 5, 300, 20000}) {
    for (const bool exhaustive : {false, true}) {
      SCOPED_TRACE(spread);
      const std::vector<std::int32_t> r = Residuals(3000, static_cast<std::uint32_t>(spread), spread);
      const RiceChoice fixed = ChooseFixedRice(r.data(), static_cast<std::uint32_t>(r.size()), exhaustive);
      LzBitWriter out;
      WriteResiduals(out, r.data(), static_cast<std::uint32_t>(r.size()), fixed);
      EXPECT_EQ(out.BitCount(), fixed.bits);
      // The ranking's fixed choice is the non-exhaustive one.
      std::uint64_t estimate = 0;
      const RiceChoice ranked = RankRice(r.data(), static_cast<std::uint32_t>(r.size()), &estimate);
      if (!exhaustive) {
        EXPECT_EQ(ranked.bits, fixed.bits);
      }
      EXPECT_GT(estimate, 2 * r.size());

      RiceChoice adaptive;
      adaptive.adaptive = true;
      adaptive.bits = AdaptiveRiceBits(r.data(), static_cast<std::uint32_t>(r.size()));
      LzBitWriter again;
      WriteResiduals(again, r.data(), static_cast<std::uint32_t>(r.size()), adaptive);
      EXPECT_EQ(again.BitCount(), adaptive.bits);
    }
  }
}

TEST(AudioCodingTest, ChannelCodingBitsAreTheBitsWrittenAtEveryLevel) {
  const std::vector<std::uint8_t> bytes = MakeSamples(Signal::Tones, 4608, 1, 16, 5);
  const std::vector<std::uint8_t> steps = MakeSamples(Signal::Steps, 4608, 1, 16, 6);
  for (std::uint32_t level = 1; level <= 9; ++level) {
    for (const auto* source : {&bytes, &steps}) {
      SCOPED_TRACE(level);
      std::vector<std::int32_t> samples(4608);
      for (std::size_t i = 0; i < samples.size(); ++i) {
        samples[i] = static_cast<std::int16_t>((*source)[2 * i] | ((*source)[2 * i + 1] << 8));
      }
      ChannelCoder coder(AudioSearchForLevel(level));
      for (const std::uint32_t n : {4608u, 777u, 3u, 1u}) {
        // The full search of the lower levels and the pruned one of the higher.
        for (const bool pruned : {false, true}) {
          ChannelCoding coding;
          if (pruned) {
            coder.CodePruned(samples.data(), n, &coding);
          } else {
            coder.Code(samples.data(), n, &coding);
          }
          LzBitWriter out;
          ChannelCoder::Write(out, coding, n);
          EXPECT_EQ(out.BitCount(), coding.bits) << n << " samples, lpc " << coding.lpc << ", pruned " << pruned;
          EXPECT_LT(coding.bits, 16u * n + 64);
        }
      }
    }
  }
}

}  // namespace
}  // namespace lbx::test

namespace lbx::test {
namespace {

// Bit `at` of a packed stream in the reader's order: 32-bit little-endian
// words, most significant bit first.
std::uint32_t StreamBit(const std::vector<std::uint8_t>& bytes, std::size_t at) {
  const std::size_t word = at / 32;
  std::uint32_t value = 0;
  for (std::size_t b = 0; b < 4; ++b) value |= static_cast<std::uint32_t>(bytes[4 * word + b]) << (8 * b);
  return (value >> (31 - at % 32)) & 1;
}

TEST(AudioCodingTest, FrameLengthsFollowTheLevel) {
  // Silence codes smallest in whole frames (one header, no length field);
  // the default level cuts every block into frames of 1536 with a length.
  const std::vector<std::uint8_t> silence(2 * 4608, 0);
  const AudioLayout layout{0, static_cast<std::uint32_t>(silence.size()), 0, 1, 16};
  for (const auto& [level, hasLength] : {std::pair{9u, 0u}, std::pair{5u, 1u}}) {
    AudioEncoderOptions options;
    options.level = level;
    AudioPackedStream stream;
    ASSERT_EQ(EncodeAudio(silence, layout, options, &stream), kResultOk);
    EXPECT_EQ(StreamBit(stream.bytes, 18 * 8), hasLength) << "level " << level;
  }
}

}  // namespace
}  // namespace lbx::test

#include "packer/audio/FramePlanner.h"

namespace lbx::test {
namespace {

TEST(AudioCodingTest, PlannedFramesCoverTheRunExactly) {
  // Every sample in exactly one frame of 1 to 4608, whatever the run's
  // length and the sound (silence, tones, steps), mono and stereo signals.
  const std::vector<std::uint8_t> tones = MakeSamples(Signal::Tones, 30000, 1, 16, 7);
  const std::vector<std::uint8_t> steps = MakeSamples(Signal::Steps, 30000, 1, 16, 8);
  for (const bool fine : {false, true}) {
    for (const std::uint32_t signals : {1u, 4u}) {
      FramePlanner planner(signals, signals == 4, 32, fine);
      for (const std::uint32_t n : {1u, 5u, 95u, 96u, 97u, 4608u, 4609u, 29999u}) {
        for (const auto* source : {&tones, &steps}) {
          std::vector<std::vector<std::int32_t>> samples(signals, std::vector<std::int32_t>(n));
          for (std::uint32_t s = 0; s < signals; ++s) {
            for (std::uint32_t i = 0; i < n; ++i) {
              const std::uint32_t at = (i + 997 * s) % 30000;
              samples[s][i] = s == 3 ? 0 : static_cast<std::int16_t>((*source)[2 * at] | ((*source)[2 * at + 1] << 8));
            }
          }
          planner.Plan(samples, n);
          std::uint64_t covered = 0;
          for (const FramePlanner::Frame& frame : planner.Frames()) {
            EXPECT_GE(frame.n, 1u);
            EXPECT_LE(frame.n, 4608u);
            covered += frame.n;
          }
          EXPECT_EQ(covered, n) << "fine " << fine << ", signals " << signals;
        }
      }
    }
  }
}

}  // namespace
}  // namespace lbx::test
