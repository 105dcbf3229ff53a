// The image filter: predictors, the periodic choice, chunk restarts, and round
// trips against a forward filter written from the packer's side.
#include "codecs/filters/ImageFilter.h"

#include <gtest/gtest.h>

#include "codecs/filters/ImagePrediction.h"

#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace lbx {
namespace {

// The packer's side: residual = byte - prediction, with the same choice of
// predictor (which depends only on decoded bytes).
struct ForwardImageFilter {
  std::uint32_t costs[5] = {};
  std::int32_t mode = 0;
  std::int64_t stride;
  std::int32_t step;
  std::int32_t limit;
  bool growth;
  std::int32_t period;
  std::int32_t counter = 0;

  ForwardImageFilter(std::uint32_t width, std::int32_t periodStep, std::int32_t periodLimit, bool grows)
      : stride(width * 3), step(periodStep), limit(periodLimit), growth(grows), period(periodStep) {}

  static std::uint32_t Cost(int b) { return static_cast<std::uint32_t>(std::abs(static_cast<std::int8_t>(b))); }

  std::vector<std::uint8_t> Encode(const std::vector<std::uint8_t>& d) {
    std::vector<std::uint8_t> s(d.size());
    for (std::size_t i = 0; i < d.size(); ++i) {
      if (i < 3) {
        s[i] = d[i];
        continue;
      }
      const int left = d[i - 3];
      const std::int64_t u = static_cast<std::int64_t>(i) - stride;
      int p[5] = {0, left, left, left, left};
      if (u >= 0) p[1] = d[u];
      if (u > 2) {
        const int up = d[u];
        const int upLeft = d[u - 3];
        p[3] = (up + left) / 2;
        const int q = up - upLeft + left;
        const int dl = std::abs(q - left), du = std::abs(q - up), dul = std::abs(q - upLeft);
        p[4] = (dl <= du && dl <= dul) ? left : (du <= dul ? up : upLeft);
      }
      const int v = d[i];
      s[i] = static_cast<std::uint8_t>(v - (mode == 0 ? 0 : p[mode]));
      costs[0] += Cost(v);
      for (int m = 1; m < 5; ++m) costs[m] += Cost(v - p[m]);
      if (period <= counter) {
        int best = 0;
        for (int m = 1; m < 5; ++m) {
          if (costs[m] < costs[best]) best = m;
        }
        period = (best == mode && growth) ? std::min(period + step, limit) : step;
        mode = best;
        for (std::uint32_t& c : costs) c = 0;
        counter = 0;
      }
      ++counter;
    }
    return s;
  }
};

std::vector<std::uint8_t> SmoothPicture(std::uint32_t width, std::uint32_t rows, std::uint32_t seed) {
  std::mt19937 random(seed);
  std::vector<std::uint8_t> picture(width * 3 * rows);
  for (std::uint32_t r = 0; r < rows; ++r) {
    for (std::uint32_t x = 0; x < width * 3; ++x) {
      const std::uint32_t base = (x / 3) * 2 + r * 3 + (x % 3) * 40;
      picture[r * width * 3 + x] = static_cast<std::uint8_t>(base + random() % 3);
    }
  }
  return picture;
}

TEST(ImageFilterTest, FirstThreeBytesAndShortChunksPass) {
  ImageFilterState state;
  state.Reset(4, 8, 64, 1);
  state.mode = 2;  // left: would change every byte from the fourth on
  const std::uint8_t source[5] = {7, 8, 9, 1, 1};
  std::uint8_t out[5] = {};
  ImageFilter(state, source, out, 2);
  EXPECT_EQ(out[0], 7);
  EXPECT_EQ(out[1], 8);
  ImageFilter(state, source, out, 5);
  EXPECT_EQ(std::vector<std::uint8_t>(out, out + 5), (std::vector<std::uint8_t>{7, 8, 9, 8, 9}));
}

TEST(ImageFilterTest, PaethPicksTheNeighbourNearestTheGradient) {
  // Width 2: byte 9 has left = byte 6, up = byte 3, upleft = byte 0.
  struct Case {
    std::uint8_t upLeft, up, left, expected;
  };
  const Case cases[] = {
      {10, 20, 30, 30},  // q = 40: left is nearest
      {10, 50, 12, 50},  // q = 52: up
      {30, 10, 50, 30},  // q = 30: upleft
      {20, 20, 20, 20},  // ties go to left
  };
  for (const Case& c : cases) {
    ImageFilterState state;
    state.Reset(2, 1000, 1000, 0);
    state.mode = 4;
    // Bytes 3 to 5 have no row above (left prediction): residuals make them
    // the wanted values; bytes 6 to 8 too, then byte 9 gets residual 0.
    std::uint8_t source[10] = {c.upLeft, 0, 0, static_cast<std::uint8_t>(c.up - c.upLeft), 0, 0,
                               static_cast<std::uint8_t>(c.left - c.up), 0, 0, 0};
    std::uint8_t out[10] = {};
    ImageFilter(state, source, out, 10);
    EXPECT_EQ(out[3], c.up);
    EXPECT_EQ(out[6], c.left);
    EXPECT_EQ(out[9], c.expected) << int(c.upLeft) << " " << int(c.up) << " " << int(c.left);
  }
}

TEST(ImageFilterTest, StandingChoiceGrowsItsPeriodUpToTheLimit) {
  // Rows that repeat exactly: "up" wins every choice once rows exist.
  const std::uint32_t width = 16;
  std::vector<std::uint8_t> picture(width * 3 * 20);
  for (std::size_t i = 0; i < picture.size(); ++i) picture[i] = static_cast<std::uint8_t>((i % (width * 3)) * 37);
  ForwardImageFilter forward(width, 10, 35, true);
  const std::vector<std::uint8_t> residuals = forward.Encode(picture);

  ImageFilterState state;
  state.Reset(width, 10, 35, 1);
  std::vector<std::uint8_t> out(picture.size());
  ImageFilter(state, residuals.data(), out.data(), static_cast<std::uint32_t>(out.size()));
  EXPECT_EQ(out, picture);
  EXPECT_EQ(state.mode, 1);
  EXPECT_EQ(state.period, 35);  // 10, 20, 30, then capped at 35
}

TEST(ImageFilterTest, RoundTripsOverChunksThatRestartThePicture) {
  struct Case {
    std::uint32_t width;
    std::int32_t step;
    std::int32_t limit;
    bool growth;
    std::uint32_t chunk;
  };
  const Case cases[] = {
      {5, 16, 256, true, 1 << 20}, {64, 32, 32, false, 999}, {1, 1, 4, true, 300}, {100, 7, 100, true, 3},
  };
  for (const Case& c : cases) {
    const std::vector<std::uint8_t> picture = SmoothPicture(c.width, 4000 / c.width + 3, c.width);
    ForwardImageFilter forward(c.width, c.step, c.limit, c.growth);
    ImageFilterState state;
    state.Reset(c.width, c.step, c.limit, c.growth ? 1 : 0);
    for (std::size_t at = 0; at < picture.size(); at += c.chunk) {
      const std::size_t n = std::min<std::size_t>(c.chunk, picture.size() - at);
      const std::vector<std::uint8_t> piece(picture.begin() + at, picture.begin() + at + n);
      const std::vector<std::uint8_t> residuals = forward.Encode(piece);
      std::vector<std::uint8_t> out(n);
      ImageFilter(state, residuals.data(), out.data(), static_cast<std::uint32_t>(n));
      ASSERT_EQ(out, piece) << "width " << c.width << " chunk at " << at;
    }
  }
}

TEST(ImageFilterTest, HugeWidthNeverReadsAhead) {
  // 0x55555556 * 3 wraps to 2 in 32 bits; a width whose stride reads as
  // negative must not look past the byte being decoded.
  for (std::uint32_t width : {0x55555556u, 0xFFFFFFFFu, 0x80000000u}) {
    ImageFilterState state;
    state.Reset(width, 1, 8, 1);
    std::vector<std::uint8_t> source(64, 3);
    std::vector<std::uint8_t> out(64);
    ImageFilter(state, source.data(), out.data(), 64);  // the sanitizer builds watch the reads
    EXPECT_EQ(out[0], 3);
  }
}

// Decodes source chunk by chunk with the filter and with the shared per-byte
// step the packer walks, from the same starting state, and checks that bytes
// and state agree after every chunk.
void ExpectAgreesWithPerByteStep(const ImageFilterState& start, const std::vector<std::uint8_t>& source,
                                 std::uint32_t chunk) {
  ImageFilterState fast = start;
  ImageFilterState slow = start;
  for (std::size_t at = 0; at < source.size(); at += chunk) {
    const std::uint32_t n = static_cast<std::uint32_t>(std::min<std::size_t>(chunk, source.size() - at));
    const std::uint8_t* s = source.data() + at;
    // The output buffer holds an older chunk in the decoder: junk that no
    // byte may be taken from before it is written. (Only a width of 0 makes
    // the row above the byte itself; both sides then see the same junk.)
    std::vector<std::uint8_t> out(n, 0xA5);
    ImageFilter(fast, s, out.data(), n);
    std::vector<std::uint8_t> want(n, 0xA5);
    for (std::uint32_t i = 0; i < n; ++i) {
      if (i < 3) {
        want[i] = s[i];
        continue;
      }
      const ImagePredictions p = PredictImageByte(want.data(), i, slow.stride);
      want[i] = static_cast<std::uint8_t>(ImagePrediction(slow, p) + s[i]);
      UpdateImageState(slow, want[i], p);
    }
    ASSERT_EQ(out, want) << "chunk at " << at;
    ASSERT_EQ(fast.mode, slow.mode) << "chunk at " << at;
    ASSERT_EQ(fast.period, slow.period);
    ASSERT_EQ(fast.counter, slow.counter);
    for (int m = 0; m < 5; ++m) ASSERT_EQ(fast.costs[m], slow.costs[m]) << "cost " << m << ", chunk at " << at;
  }
}

TEST(ImageFilterTest, RunsAgreeWithThePerByteStep) {
  // The filter decodes runs of one mode at a time; the shared per-byte step is
  // what the packer walks. Residuals of a smooth picture with noisy stretches
  // make every predictor win somewhere; chunks restart the picture in the first
  // row, in the three bytes after it and deep inside it. Strides of 15 and 18
  // lie on either side of the sixteen bytes that the row above must be ahead
  // for a whole vector of "up".
  struct Case {
    std::uint32_t width;
    std::int32_t step;
    std::int32_t limit;
    std::uint32_t growth;
    std::uint32_t chunk;
  };
  const Case cases[] = {
      {640, 1920, 15360, 1, 1u << 20}, {37, 256, 2048, 1, 4099},      {1, 1, 3, 1, 1000}, {2, 5, 5, 0, 257},
      {1000, -4, 100, 1, 3003},        {300, 50, 0x7FFFFFFF, 1, 902}, {64, 0, 0, 1, 5000}, {5, 23, 200, 1, 4000},
      {6, 17, 300, 1, 6007},
  };
  for (const Case& c : cases) {
    std::mt19937 random(c.width);
    std::vector<std::uint8_t> source(60000);
    for (std::size_t i = 0; i < source.size(); ++i) {
      const bool noisy = (i / 5000) % 3 == 1;
      source[i] = static_cast<std::uint8_t>(noisy ? random() : random() % 3 + (i % 7 == 0 ? 1 : 0));
    }
    ImageFilterState start;
    start.Reset(c.width, c.step, c.limit, c.growth);
    SCOPED_TRACE("width " + std::to_string(c.width));
    ExpectAgreesWithPerByteStep(start, source, c.chunk);
  }
}

TEST(ImageFilterTest, EveryStandingModeAgreesWithThePerByteStepOnNoise) {
  // A mode that holds for the whole picture, on random residuals: every
  // neighbour value, every Paeth case and every wrap of a sum occur. Chunk
  // lengths leave every remainder for the pixel-at-a-time and the
  // sixteen-byte loops, and widths put the row above one pixel, a few and
  // many pixels back; rows of 900 and 2100 bytes are long enough for Paeth's
  // blocks of 768 bytes.
  for (std::int32_t mode = 0; mode < 5; ++mode) {
    for (std::uint32_t width : {1u, 2u, 5u, 6u, 7u, 111u, 300u, 700u}) {
      std::mt19937 random(mode * 1000 + width);
      std::vector<std::uint8_t> source(20000);
      for (std::uint8_t& b : source) b = static_cast<std::uint8_t>(random());
      for (std::uint32_t chunk : {9001u, 2003u, 36u, 21u}) {
        ImageFilterState start;
        start.Reset(width, 0x7FFFFFFF, 0x7FFFFFFF, 1);
        start.mode = mode;
        SCOPED_TRACE("mode " + std::to_string(mode) + " width " + std::to_string(width) + " chunk " +
                     std::to_string(chunk));
        ExpectAgreesWithPerByteStep(start, source, chunk);
      }
    }
  }
}

}  // namespace
}  // namespace lbx
