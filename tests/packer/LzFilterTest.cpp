// The forward filters against the decoder's output filters: E8, every channel
// layout and the image filter, on chunks cut where the decoder cuts them (a
// small window, entries that start in the middle of it), and the choice of
// filters from the content.
#include <cstring>

#include "LzTestSupport.h"

namespace lbx::test {
namespace {

// x86-like code: random bytes with near calls to a few hundred functions.
Bytes CallCode(std::size_t n, std::uint32_t seed) {
  std::mt19937 random(seed);
  Bytes code(n);
  for (std::uint8_t& b : code) b = static_cast<std::uint8_t>(random() % 64);
  std::vector<std::uint32_t> targets;
  for (int i = 0; i < 300; ++i) targets.push_back(static_cast<std::uint32_t>(random() % n));
  for (std::size_t at = 16; at + 5 < n; at += 7 + random() % 20) {
    const std::int32_t relative =
        static_cast<std::int32_t>(targets[random() % targets.size()]) - static_cast<std::int32_t>(at + 5);
    code[at] = 0xE8;
    std::memcpy(&code[at + 1], &relative, 4);
  }
  return code;
}

// A 24-bit picture: smooth gradients with a little noise.
Bytes Pixels(std::uint32_t width, std::uint32_t height, std::uint32_t seed) {
  std::mt19937 random(seed);
  Bytes pixels;
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) {
      pixels.push_back(static_cast<std::uint8_t>(x * 2 + y + random() % 5));
      pixels.push_back(static_cast<std::uint8_t>(x + y * 3 + random() % 5));
      pixels.push_back(static_cast<std::uint8_t>((x ^ y) / 4 + random() % 3));
    }
  }
  return pixels;
}

// A 24-bit drawing as icons are: a flat background and shapes of flat colours
// with hard edges.
Bytes Drawing(std::uint32_t width, std::uint32_t height, std::uint32_t seed) {
  std::mt19937 random(seed);
  Bytes pixels(static_cast<std::size_t>(width) * height * 3, 0xFF);
  for (int shape = 0; shape < 12; ++shape) {
    const int cx = static_cast<int>(random() % width);
    const int cy = static_cast<int>(random() % height);
    const int r = 5 + static_cast<int>(random() % (height / 3));
    const std::uint8_t colour[3] = {static_cast<std::uint8_t>(random()), static_cast<std::uint8_t>(random()),
                                    static_cast<std::uint8_t>(random())};
    for (int y = std::max(0, cy - r); y < std::min<int>(static_cast<int>(height), cy + r); ++y) {
      for (int x = std::max(0, cx - r); x < std::min<int>(static_cast<int>(width), cx + r); ++x) {
        if ((x - cx) * (x - cx) + (y - cy) * (y - cy) > r * r) continue;
        std::memcpy(&pixels[(static_cast<std::size_t>(y) * width + x) * 3], colour, 3);
      }
    }
  }
  return pixels;
}

LzEncoderOptions WithFilters(const LzFilterSettings& filters, std::uint32_t level, std::uint32_t dictionary) {
  LzEncoderOptions options;
  options.level = level;
  options.dictionarySize = dictionary;
  options.forcing.filtersFixed = true;
  options.forcing.filters = filters;
  return options;
}

// Packs each entry alone and as a solid run behind an entry of odd size, so
// that the chunks begin in the middle of the window.
void ExpectFiltered(const Bytes& data, const LzEncoderOptions& options) {
  ExpectRoundTrip(data, options);
  LzEncoder encoder(options);
  LzRoundTrip trip;
  const Bytes lead = WordText(12345, 77);
  LzPackedEntry entry;
  ASSERT_EQ(encoder.Encode(lead, false, &entry), kResultOk);
  EXPECT_TRUE(trip.Decode(entry, lead.size(), false) == lead);
  ASSERT_EQ(encoder.Encode(data, true, &entry), kResultOk);
  EXPECT_EQ(entry.streamHeaderFlag, 1);
  EXPECT_TRUE(trip.Decode(entry, data.size(), true) == data);
}

TEST(LzFilterTest, E8MakesCallsAbsoluteOnTheDecodersChunks) {
  const Bytes code = CallCode(150000, 1);
  LzFilterSettings e8;
  e8.e8 = true;
  for (const std::uint32_t dictionary : {1u << 15, 1u << 20}) {
    SCOPED_TRACE(dictionary);
    ExpectFiltered(code, WithFilters(e8, 5, dictionary));
  }
  LzEncoderOptions without = WithFilters(LzFilterSettings{}, 5, 1u << 20);
  EXPECT_LT(ExpectRoundTrip(code, WithFilters(e8, 5, 1u << 20)), ExpectRoundTrip(code, without) * 95 / 100);
}

TEST(LzFilterTest, E8GoesWhenAnOperandHasNoStoredForm) {
  // The decoder maps no stored value to the operand F - P (F the entry size,
  // P the position of the 0xE8): such an entry is packed without E8.
  Bytes code = CallCode(4000, 2);
  const std::size_t at = 1000;
  code[at] = 0xE8;
  const std::int32_t unreachable = static_cast<std::int32_t>(code.size() - at);
  std::memcpy(&code[at + 1], &unreachable, 4);
  LzFilterSettings e8;
  e8.e8 = true;
  LzEncoder encoder(WithFilters(e8, 3, 1u << 16));
  LzPackedEntry entry;
  ASSERT_EQ(encoder.Encode(code, false, &entry), kResultOk);
  EXPECT_FALSE(entry.filters.e8);
  LzRoundTrip trip;
  EXPECT_TRUE(trip.Decode(entry, code.size(), false) == code);
}

TEST(LzFilterTest, EveryChannelLayoutAndStart) {
  const Bytes sound = Samples16(40000, 2, 5);
  struct Case {
    std::uint32_t sampleKind;
    std::uint32_t channelCount;
  };
  const Case cases[] = {{0, 1}, {0, 2}, {0, 3}, {0, 4}, {0, 5}, {1, 0}, {2, 0}, {3, 0}};
  for (const Case& c : cases) {
    for (const std::uint32_t start : {0u, 44u, 50001u}) {
      SCOPED_TRACE(testing::Message() << c.sampleKind << "/" << c.channelCount << " from " << start);
      LzFilterSettings filters;
      filters.channel = true;
      filters.sampleKind = c.sampleKind;
      filters.channelCount = c.channelCount;
      filters.channelStart = start;
      ExpectFiltered(sound, WithFilters(filters, 2, 1u << 15));
    }
  }
}

TEST(LzFilterTest, ImageFilterWithAndWithoutGrowth) {
  const Bytes pixels = Pixels(301, 120, 6);
  for (const std::uint32_t growth : {0u, 1u}) {
    SCOPED_TRACE(growth);
    LzFilterSettings filters;
    filters.image = true;
    filters.imageStart = 54;
    filters.width = 301;
    filters.periodStep = 903;
    filters.periodLimit = 903 * 6;
    filters.growth = growth;
    ExpectFiltered(pixels, WithFilters(filters, 6, 1u << 15));
    // Both blocks announced: the channel filter runs from the image block's start.
    filters.channel = true;
    filters.sampleKind = 0;
    filters.channelCount = 3;
    filters.channelStart = 9999;
    ExpectFiltered(pixels, WithFilters(filters, 1, 1u << 15));
  }
  LzFilterSettings image;
  image.image = true;
  image.width = 301;
  image.periodStep = 903;
  image.periodLimit = 903 * 6;
  image.growth = 1;
  EXPECT_LT(ExpectRoundTrip(pixels, WithFilters(image, 6, 1u << 20)),
            ExpectRoundTrip(pixels, WithFilters(LzFilterSettings{}, 6, 1u << 20)) * 8 / 10);
}

void PutLe(Bytes& b, std::size_t at, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) b[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// A 24-bit BMP file of the pixels, bottom row first as BMP stores them.
Bytes Bitmap(const Bytes& pixels, std::uint32_t width, std::uint32_t height) {
  Bytes bitmap(54);
  bitmap[0] = 'B';
  bitmap[1] = 'M';
  PutLe(bitmap, 10, 54, 4);
  PutLe(bitmap, 14, 40, 4);
  PutLe(bitmap, 18, width, 4);
  PutLe(bitmap, 22, height, 4);
  PutLe(bitmap, 26, 1, 2);
  PutLe(bitmap, 28, 24, 2);
  bitmap.insert(bitmap.end(), pixels.begin(), pixels.end());
  return bitmap;
}

TEST(LzFilterTest, ChosenFromTheContent) {
  // A WAV file of 16-bit stereo sound: the channel filter from its data chunk on.
  const Bytes sound = Samples16(30000, 2, 7);
  Bytes wave(44);
  std::memcpy(&wave[0], "RIFF", 4);
  std::memcpy(&wave[8], "WAVEfmt ", 8);
  PutLe(wave, 16, 16, 4);
  PutLe(wave, 20, 1, 2);
  PutLe(wave, 22, 2, 2);
  PutLe(wave, 24, 44100, 4);
  PutLe(wave, 28, 44100 * 4, 4);
  PutLe(wave, 32, 4, 2);
  PutLe(wave, 34, 16, 2);
  std::memcpy(&wave[36], "data", 4);
  PutLe(wave, 40, static_cast<std::uint32_t>(sound.size()), 4);
  wave.insert(wave.end(), sound.begin(), sound.end());
  LzFilterSettings chosen = ChooseFilters(wave);
  EXPECT_TRUE(chosen.channel);
  EXPECT_EQ(chosen.sampleKind, 1u);
  EXPECT_EQ(chosen.channelStart, 44u);

  // A 24-bit BMP of a photograph-like picture: the image filter over its pixels.
  Bytes bitmap = Bitmap(Pixels(200, 100, 8), 200, 100);
  chosen = ChooseFilters(bitmap);
  EXPECT_TRUE(chosen.image);
  EXPECT_EQ(chosen.imageStart, 54u);
  EXPECT_EQ(chosen.width, 200u);
  // A drawing of flat colours packs smaller as it stands: no filter, and
  // rightly so at the strongest level too. The quick trial of the lowest
  // levels tells them apart as well.
  Bytes drawing = Bitmap(Drawing(300, 200, 13), 300, 200);
  EXPECT_FALSE(ChooseFilters(drawing).Any());
  EXPECT_FALSE(ChooseFilters(drawing, 1).Any());
  EXPECT_TRUE(ChooseFilters(bitmap, 1).image);
  LzFilterSettings image = chosen;
  image.width = 300;
  EXPECT_LT(ExpectRoundTrip(drawing, WithFilters(LzFilterSettings{}, 9, 1u << 20)),
            ExpectRoundTrip(drawing, WithFilters(image, 9, 1u << 20)));

  // x86 code in an ELF file, and plain code without a header.
  Bytes elf = CallCode(50000, 9);
  std::memcpy(&elf[0], "\x7F" "ELF", 4);
  PutLe(elf, 18, 62, 2);
  EXPECT_TRUE(ChooseFilters(elf).e8);
  EXPECT_TRUE(ChooseFilters(CallCode(50000, 10)).e8);

  EXPECT_FALSE(ChooseFilters(WordText(50000, 11)).Any());
  EXPECT_FALSE(ChooseFilters(RandomBytes(50000, 12)).Any());

  // And the chosen filters survive the round trip, the header flag set.
  LzEncoderOptions options;
  options.level = 5;
  for (const Bytes* file : {&wave, &bitmap, &drawing, &elf}) {
    LzEncoder encoder(options);
    LzPackedEntry entry;
    ASSERT_EQ(encoder.Encode(*file, false, &entry), kResultOk);
    EXPECT_EQ(entry.streamHeaderFlag, file == &drawing ? 0 : 1);
    LzRoundTrip trip;
    EXPECT_TRUE(trip.Decode(entry, file->size(), false) == *file);
  }
}

}  // namespace
}  // namespace lbx::test
