// The 16-bit buffer step (state in locals, branch-free choice of the previous
// word) against the single WordStep the packer walks: same words, same state,
// over changing choices, damaged start modes and chunks that split a sample.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "codecs/filters/DeltaState.h"

namespace lbx {
namespace {

TEST(DeltaWordsTest, BufferStepAgreesWithSingleSteps) {
  struct Case {
    std::int32_t startMode;  // 3 to 7 only from a damaged raw block
    std::uint32_t chunk;
  };
  const Case cases[] = {{0, 70000}, {1, 4097}, {2, 512}, {3, 1001}, {7, 65536}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.startMode);
    std::minstd_rand random(static_cast<std::uint32_t>(c.startMode) + 1);
    // Stretches of a slow wave (distance 1 wins), of waves sampled in pairs and
    // in triples (distances 2 and 3 win) and of noise, so the choice keeps
    // changing.
    std::vector<std::uint8_t> data(70000);
    for (std::size_t i = 0; i + 1 < data.size(); i += 2) {
      const std::size_t n = i / 2;
      const std::uint32_t stretch = static_cast<std::uint32_t>(n / 2500) % 4;
      const std::uint32_t w = stretch == 0   ? static_cast<std::uint32_t>(n * 37)
                              : stretch == 1 ? static_cast<std::uint32_t>((n / 2) * 900 + (n % 2) * 20000)
                              : stretch == 2 ? static_cast<std::uint32_t>((n / 3) * 700 + (n % 3) * 15000)
                                             : static_cast<std::uint32_t>(random());
      data[i] = static_cast<std::uint8_t>(w);
      data[i + 1] = static_cast<std::uint8_t>(w >> 8);
    }
    bool modeSeen[3] = {};
    DeltaState buffer;
    DeltaState single;
    buffer.WordReset(c.startMode, DeltaState::kStartMask);
    single.WordReset(c.startMode, DeltaState::kStartMask);
    for (std::size_t at = 0; at < data.size(); at += c.chunk) {
      const std::uint32_t n = static_cast<std::uint32_t>(std::min<std::size_t>(c.chunk, data.size() - at));
      std::vector<std::uint8_t> fast(data.begin() + at, data.begin() + at + n);
      std::vector<std::uint8_t> slow = fast;
      DeltaWords(buffer, fast.data(), n);
      for (std::uint32_t i = 0; i + 1 < n; i += 2) {
        if (single.mode >= 0 && single.mode <= 2) modeSeen[single.mode] = true;
        const std::uint16_t w = single.WordStep(static_cast<std::uint16_t>(slow[i] | (slow[i + 1] << 8)));
        slow[i] = static_cast<std::uint8_t>(w);
        slow[i + 1] = static_cast<std::uint8_t>(w >> 8);
      }
      ASSERT_EQ(fast, slow) << "chunk at " << at;
      ASSERT_EQ(buffer.mode, single.mode) << "chunk at " << at;
    }
    EXPECT_EQ(buffer.sampleCount, single.sampleCount);
    for (int mode = 0; mode < 3; ++mode) EXPECT_TRUE(modeSeen[mode]) << "mode " << mode;
    for (int k = 0; k < 3; ++k) EXPECT_EQ(buffer.previousWords[k], single.previousWords[k]);
  }
}

}  // namespace
}  // namespace lbx
