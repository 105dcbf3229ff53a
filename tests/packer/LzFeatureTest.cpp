// Every feature of the format, forced one at a time through the encoder's
// test switches and decoded by the real decoder: the three table modes, two
// tables under several switch symbols, extended distances, each class of main
// symbol, raw blocks in every layout, and short blocks.
#include "LzTestSupport.h"

namespace lbx::test {
namespace {

// Data on which every symbol class has something to do: text, records with
// repeats at fixed distances, runs, and near-random stretches.
Bytes MixedData() {
  Bytes data = WordText(60000, 31);
  for (std::uint32_t i = 0; i < 3000; ++i) {
    const std::uint8_t record[10] = {'#', static_cast<std::uint8_t>(i), 'x', 'y', static_cast<std::uint8_t>(i >> 3),
                                     'z', 0, 0, static_cast<std::uint8_t>(i * 13), '\n'};
    data.insert(data.end(), record, record + 10);
  }
  data.insert(data.end(), 20000, 'r');
  const Bytes noise = RandomBytes(3000, 32);
  for (int k = 0; k < 4; ++k) data.insert(data.end(), noise.begin(), noise.end());
  // Far repeats with structured low bits: distances that extended mode likes.
  for (std::uint32_t i = 0; i < 2000; ++i) {
    const std::size_t at = data.size() - 4096 * (1 + i % 8) - 16 * (i % 5);
    data.insert(data.end(), data.begin() + static_cast<std::ptrdiff_t>(at),
                data.begin() + static_cast<std::ptrdiff_t>(at + 6));
  }
  return data;
}

std::uint64_t ClassCount(const LzEncoderCounts& counts, std::uint32_t first, std::uint32_t last) {
  std::uint64_t n = 0;
  for (std::uint32_t s = first; s <= last; ++s) n += counts.mainSymbols[s];
  return n;
}

TEST(LzFeatureTest, EachTableModeAndSwitchSymbol) {
  const Bytes data = MixedData();
  struct Case {
    LzTableMode mode;
    std::int32_t switchSymbol;
  };
  const Case cases[] = {{LzTableMode::kOnePreCoded, -1}, {LzTableMode::kOneDelta, -1}, {LzTableMode::kTwo, 255},
                        {LzTableMode::kTwo, 0},          {LzTableMode::kTwo, 257},    {LzTableMode::kTwo, 310},
                        {LzTableMode::kTwo, 511}};
  for (const Case& c : cases) {
    for (const std::uint32_t level : {2u, 7u}) {
      SCOPED_TRACE(testing::Message() << static_cast<int>(c.mode) << " switch " << c.switchSymbol << " level " << level);
      LzEncoderOptions options;
      options.level = level;
      options.forcing.block.anyTableMode = false;
      options.forcing.block.tableMode = c.mode;
      options.forcing.block.switchSymbol = c.switchSymbol;
      LzEncoderCounts counts;
      ExpectRoundTrip(data, options, &counts);
      EXPECT_GT(counts.codeBlocks[static_cast<int>(c.mode)], 0u);
      EXPECT_EQ(counts.codeBlocks[0] + counts.codeBlocks[1] + counts.codeBlocks[2],
                counts.codeBlocks[static_cast<int>(c.mode)]);
    }
  }
}

TEST(LzFeatureTest, ExtendedDistancesOnAndOff) {
  const Bytes data = MixedData();
  for (const std::int32_t extended : {0, 1}) {
    SCOPED_TRACE(extended);
    LzEncoderOptions options;
    options.level = 6;
    options.forcing.block.extendedDistances = extended;
    LzEncoderCounts counts;
    ExpectRoundTrip(data, options, &counts);
    if (extended == 1) {
      EXPECT_EQ(counts.extendedBlocks, counts.codeBlocks[0] + counts.codeBlocks[1] + counts.codeBlocks[2]);
    } else {
      EXPECT_EQ(counts.extendedBlocks, 0u);
    }
  }
}

TEST(LzFeatureTest, EachSymbolClassWhenFavoured) {
  // Priced as free (and with the classes that would crowd it out forbidden),
  // a class is taken wherever the data allow it; the decoder must follow
  // every one of them.
  struct Case {
    const char* name;
    std::uint32_t favoured;
    std::uint32_t allowed;
    std::uint32_t first;
    std::uint32_t last;
    std::uint64_t atLeast;
  };
  const Case cases[] = {
      {"last repeat", kLzClassLastRepeat, kLzAllClasses, kLzLastRepeatMatch, kLzLastRepeatMatch,
       100},
      {"last distance byte", kLzClassLastDistanceByte, kLzAllClasses, kLzLastDistanceByte, kLzLastDistanceByte, 100},
      {"repeats", kLzClassRepeat, kLzAllClasses, kLzFirstRepeat, kLzFirstShort2 - 1, 100},
      {"length 2", kLzClassShort2, kLzClassShort2, kLzFirstShort2, kLzFirstShort3 - 1, 100},
      {"length 3", kLzClassShort3, kLzClassShort3, kLzFirstShort3, kLzFirstLong - 1, 100},
      {"long", kLzClassLong, kLzClassLong, kLzFirstLong, kLzLongEscape - 1, 100},
      {"long escape", kLzClassLongEscape, kLzClassLongEscape, kLzLongEscape, kLzLongEscape, 1},
  };
  const Bytes data = MixedData();
  for (const Case& c : cases) {
    for (const std::uint32_t level : {3u, 8u}) {
      SCOPED_TRACE(testing::Message() << c.name << " level " << level);
      LzEncoderOptions options;
      options.level = level;
      options.forcing.favouredClasses = c.favoured;
      options.forcing.allowedClasses = c.allowed;
      LzEncoderCounts counts;
      ExpectRoundTrip(data, options, &counts);
      EXPECT_GE(ClassCount(counts, c.first, c.last), c.atLeast);
    }
  }
}

TEST(LzFeatureTest, LiteralsOnlyAndEachClassAlone) {
  const Bytes data = MixedData();
  for (const std::uint32_t allowed : {0u, +kLzClassRepeat, +kLzClassShort3, +kLzClassLong, +kLzClassLongEscape,
                                      kLzClassRepeat | kLzClassLastRepeat}) {
    SCOPED_TRACE(allowed);
    LzEncoderOptions options;
    options.level = 6;
    options.forcing.allowedClasses = allowed;
    LzEncoderCounts counts;
    ExpectRoundTrip(data, options, &counts);
    for (std::uint32_t s = 256; s < kLzMainSymbols; ++s) {
      const bool repeat = s >= kLzFirstRepeat && s < kLzFirstShort2;
      if (repeat && (allowed & kLzClassRepeat) != 0) continue;
      if (s == kLzLastRepeatMatch && (allowed & kLzClassLastRepeat) != 0) continue;
      if (s >= kLzFirstShort3 && s < kLzFirstLong && (allowed & kLzClassShort3) != 0) continue;
      if (s >= kLzFirstLong && s < kLzLongEscape && (allowed & kLzClassLong) != 0) continue;
      if (s == kLzLongEscape && (allowed & kLzClassLongEscape) != 0) continue;
      EXPECT_EQ(counts.mainSymbols[s], 0u) << s;
    }
  }
}

TEST(LzFeatureTest, RawBlocksInEveryLayout) {
  // Sound, pixels and text as raw blocks; odd lengths leave plain bytes after
  // the range-coded part, and the delta channels start in every mode.
  const Bytes sound = Samples16(30001, 2, 9);
  const Bytes text = WordText(40003, 8);
  for (std::uint32_t sampleKind = 0; sampleKind < 2; ++sampleKind) {
    for (std::int32_t mode = 0; mode < (sampleKind == 0 ? 5 : 3); ++mode) {
      for (std::uint32_t channels = 1; channels <= 4; ++channels) {
        SCOPED_TRACE(testing::Message() << sampleKind << "/" << mode << "/" << channels);
        LzEncoderOptions options;
        options.level = 1;
        options.forcing.blockKind = 1;
        options.forcing.rawLayoutFixed = true;
        options.forcing.rawLayout = {sampleKind, mode, channels, 5 - channels};
        LzEncoderCounts counts;
        ExpectRoundTrip(sampleKind == 0 && channels == 3 ? text : sound, options, &counts);
        EXPECT_GT(counts.rawBlocks, 1u);
        EXPECT_EQ(counts.codeBlocks[0] + counts.codeBlocks[1] + counts.codeBlocks[2], 0u);
      }
    }
  }
}

TEST(LzFeatureTest, RawBlocksWinOnSoundAndLoseOnText) {
  LzEncoderOptions options;
  options.level = 7;
  LzEncoderCounts counts;
  const Bytes sound = Samples16(200000, 2, 4);
  const std::size_t packed = ExpectRoundTrip(sound, options, &counts);
  EXPECT_GT(counts.rawBlocks, 0u);
  EXPECT_LT(packed, sound.size() * 7 / 10);
  ExpectRoundTrip(WordText(200000, 4), options, &counts);
  EXPECT_EQ(counts.rawBlocks, 0u);
}

TEST(LzFeatureTest, TablesOfNumbersAmidTextBecomeRawBlocks) {
  // 32-bit counters between stretches of text: the block that the parse makes
  // is cut where the counters begin, they go as raw blocks with four delta
  // channels, and the text after them as a code block again.
  Bytes data = WordText(30000, 70);
  for (std::uint32_t i = 0; i < 6000; ++i) {
    const std::uint32_t v = 1000 + i * 12 + (i * 7919) % 4;
    for (int k = 0; k < 4; ++k) data.push_back(static_cast<std::uint8_t>(v >> (8 * k)));
  }
  const Bytes tail = WordText(30000, 71);
  data.insert(data.end(), tail.begin(), tail.end());
  LzEncoderOptions options;
  options.level = 5;
  LzEncoderCounts counts;
  const std::size_t mixed = ExpectRoundTrip(data, options, &counts);
  EXPECT_GT(counts.rawBlocks, 0u);
  EXPECT_GE(counts.codeBlocks[0] + counts.codeBlocks[1] + counts.codeBlocks[2], 2u);
  options.forcing.blockKind = 0;
  EXPECT_LT(mixed + 2000, ExpectRoundTrip(data, options));
}

TEST(LzFeatureTest, ShortBlocksAndMixedBlockKinds) {
  // Many small blocks, code and raw alternating with the content.
  Bytes data;
  for (int i = 0; i < 6; ++i) {
    const Bytes text = WordText(20000, 50 + i);
    const Bytes sound = Samples16(15000, 1, 60 + i);
    data.insert(data.end(), text.begin(), text.end());
    data.insert(data.end(), sound.begin(), sound.end());
  }
  for (const std::uint32_t symbols : {1u, 7u, 300u}) {
    SCOPED_TRACE(symbols);
    LzEncoderOptions options;
    options.level = symbols == 300 ? 7 : 2;
    options.forcing.maxBlockSymbols = symbols;
    LzEncoderCounts counts;
    ExpectRoundTrip(symbols == 1 ? Bytes(data.begin(), data.begin() + 5000) : data, options, &counts);
  }
}

}  // namespace
}  // namespace lbx::test
