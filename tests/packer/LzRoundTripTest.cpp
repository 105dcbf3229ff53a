// Round trips of the LZ encoder through the real decoder: every level on
// several kinds of data, the window sizes and their distance tables, solid
// runs, and the edge cases of entry size.
#include <cmath>

#include "LzTestSupport.h"

namespace lbx::test {
namespace {

struct DataCase {
  const char* name;
  Bytes (*make)();
  double packedRatio;  // the packed size stays below this share of the input (plus a little)
};

const DataCase kData[] = {
    {"empty", [] { return Bytes{}; }, 1.0},
    {"one byte", [] { return Bytes{0x41}; }, 1.0},
    {"two bytes", [] { return Bytes{0x00, 0x00}; }, 1.0},
    {"text", [] { return WordText(300000, 1); }, 0.33},
    {"random", [] { return RandomBytes(70000, 2); }, 1.01},
    {"long run", [] { return Bytes(100000, 0x5A); }, 0.002},
    {"short period", [] {
       Bytes b;
       for (int i = 0; i < 50000; ++i) b.push_back(static_cast<std::uint8_t>("abc"[i % 3]));
       return b;
     }, 0.01},
    {"records", [] {
       // Fixed-size records with counters: repeat distances and symbol 257.
       Bytes b;
       for (std::uint32_t i = 0; i < 20000; ++i) {
         const std::uint8_t record[12] = {'R', 'E', 'C', static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i >> 8),
                                          0, 0, 1, static_cast<std::uint8_t>(i * 7), 0xFF, 0xFE, '\n'};
         b.insert(b.end(), record, record + 12);
       }
       return b;
     }, 0.2},
    {"sound", [] { return Samples16(40000, 2, 3); }, 1.0},
};

class LzLevelTest : public ::testing::TestWithParam<std::uint32_t> {};

TEST_P(LzLevelTest, EveryKindOfDataComesBack) {
  for (const DataCase& data : kData) {
    SCOPED_TRACE(data.name);
    LzEncoderOptions options;
    options.level = GetParam();
    const Bytes input = data.make();
    const std::size_t packed = ExpectRoundTrip(input, options);
    EXPECT_LE(packed, data.packedRatio * static_cast<double>(input.size()) + 64);
  }
}

INSTANTIATE_TEST_SUITE_P(Levels, LzLevelTest, ::testing::Range(1u, 10u));

}  // namespace
}  // namespace lbx::test

namespace lbx::test {
namespace {

// A random stretch, filler, and the stretch again `distance` bytes later.
Bytes FarRepeat(std::size_t stretch, std::size_t distance, std::uint32_t seed) {
  Bytes data = RandomBytes(stretch, seed);
  const Bytes filler = RandomBytes(distance - stretch, seed + 1);
  data.insert(data.end(), filler.begin(), filler.end());
  data.insert(data.end(), data.begin(), data.begin() + static_cast<std::ptrdiff_t>(stretch));
  return data;
}

struct WindowCase {
  std::uint32_t dictionary;
  std::size_t stretch;   // bytes repeated
  std::size_t distance;  // how far back
  bool reachable;        // whether the window's distance codes reach it
};

TEST(LzWindowTest, DistanceTablesReachWhatTheirWindowAllows) {
  // 2, 4 and 8 MiB have their own slot tables; every other size codes at most
  // 1 MiB, however large the window.
  const WindowCase cases[] = {{1u << 21, 100000, 1500000, true},  {1u << 22, 100000, 3500000, true},
                              {1u << 23, 100000, 7000000, true},  {1u << 24, 100000, 1500000, false},
                              {1u << 20, 100000, 1000000, true},  {1u << 15, 20000, 40000, false}};
  for (const WindowCase& c : cases) {
    SCOPED_TRACE(c.dictionary);
    LzEncoderOptions options;
    options.level = 1;
    options.dictionarySize = c.dictionary;
    const Bytes data = FarRepeat(c.stretch, c.distance, 7);
    const std::size_t packed = ExpectRoundTrip(data, options);
    const std::size_t once = data.size() - c.stretch;
    if (c.reachable) {
      EXPECT_LT(packed, once + once / 50);
    } else {
      EXPECT_GT(packed, data.size() - data.size() / 100);
    }
  }
}

TEST(LzWindowTest, EntriesAroundTheWindowSize) {
  // Exactly one window (one whole-window flush), one byte more or less, and
  // several windows, at the smallest window.
  const std::size_t window = 1u << 15;
  for (const std::size_t size : {window - 1, window, window + 1, 5 * window + 123}) {
    SCOPED_TRACE(size);
    for (const std::uint32_t level : {1u, 6u}) {
      LzEncoderOptions options;
      options.level = level;
      options.dictionarySize = window;
      Bytes data = WordText(size, 11);
      ExpectRoundTrip(data, options);
    }
  }
}

TEST(LzWindowTest, MatchesWhoseSourceLiesBehindTheWindowStart) {
  // Right after the ring wraps, a match can reach back past the window start
  // to the window end: wholly (the first copy) or across it into the window
  // start (the second, 1072 bytes before the ring end and 1928 after).
  // Letters of 4 bits each: the copies are the only long matches.
  constexpr std::size_t kWindow = 1u << 16;
  Bytes data = RandomBytes(3 * kWindow, 12);
  for (std::uint8_t& b : data) b = static_cast<std::uint8_t>('a' + (b & 15));
  LzEncoderOptions options;
  options.level = 5;
  options.dictionarySize = kWindow;
  const std::size_t plain = ExpectRoundTrip(data, options);
  std::copy_n(data.begin() + 120000, 3000, data.begin() + 2 * kWindow + 20000);
  std::copy_n(data.begin() + 130000, 3000, data.begin() + 2 * kWindow + 30000);
  EXPECT_LT(ExpectRoundTrip(data, options) + 2500, plain);
}

TEST(LzWindowTest, SizeHintShrinksTheDictionary) {
  LzEncoderOptions options;
  options.level = 9;
  options.sizeHint = 100000;
  EXPECT_EQ(LzEncoder(options).DictionarySize(), 1u << 17);
  options.sizeHint = 0;
  EXPECT_EQ(LzEncoder(options).DictionarySize(), 1u << 23);
  options.sizeHint = 10;
  EXPECT_EQ(LzEncoder(options).DictionarySize(), 1u << 15);
  options.dictionarySize = 1u << 26;
  EXPECT_EQ(LzEncoder(options).DictionarySize(), 1u << 26);
}

TEST(LzWindowTest, DictionarySizesTheFormatCannotNameAreRefused) {
  for (const std::uint32_t size : {1u << 14, (1u << 20) + 1, 3u << 20, 1u << 31}) {
    LzEncoderOptions options;
    options.dictionarySize = size;
    LzEncoder encoder(options);
    LzPackedEntry entry;
    EXPECT_EQ(encoder.Encode(Bytes{1, 2, 3}, false, &entry), kResultInvalidArgument) << size;
  }
}

// Packs entries as one solid run and decodes them with one decoder.
void ExpectSolidRun(const std::vector<Bytes>& entries, const LzEncoderOptions& options,
                    std::vector<std::size_t>* packedSizes = nullptr) {
  LzEncoder encoder(options);
  LzRoundTrip trip;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    SCOPED_TRACE(i);
    LzPackedEntry entry;
    ASSERT_EQ(encoder.Encode(entries[i], true, &entry), kResultOk);
    EXPECT_TRUE(trip.Decode(entry, entries[i].size(), true) == entries[i]);
    if (packedSizes != nullptr) packedSizes->push_back(entry.bytes.size());
  }
}

TEST(LzSolidTest, MatchesNeverReachPastWhatTheFinderHadSeen) {
  // The binary tree inserts the last positions of a region, a slice or an
  // entry while the bytes behind them are still unknown; matches found
  // through those nodes later must still be measured right.
  const Bytes mixed = MixedContent(600000, 5);
  for (const std::uint32_t level : {5u, 8u}) {
    SCOPED_TRACE(level);
    LzEncoderOptions options;
    options.level = level;
    ExpectRoundTrip(mixed, options);
    std::vector<Bytes> entries;
    for (std::size_t at = 0; at < mixed.size(); at += 37000) {
      entries.emplace_back(mixed.begin() + static_cast<std::ptrdiff_t>(at),
                           mixed.begin() + static_cast<std::ptrdiff_t>(std::min(mixed.size(), at + 37000)));
    }
    ExpectSolidRun(entries, options);
  }
}

TEST(LzSolidTest, LaterEntriesReferBackIntoEarlierOnes) {
  const Bytes first = RandomBytes(50000, 21);
  Bytes second = first;
  second[100] ^= 1;
  second.insert(second.end(), first.begin(), first.begin() + 1000);
  for (const std::uint32_t level : {1u, 5u, 9u}) {
    SCOPED_TRACE(level);
    LzEncoderOptions options;
    options.level = level;
    std::vector<std::size_t> sizes;
    // An empty entry in the middle leaves the window as it is.
    ExpectSolidRun({first, Bytes{}, second, WordText(20000, 3), second}, options, &sizes);
    EXPECT_LT(sizes[2], 200u);
    EXPECT_LT(sizes[4], 200u);
  }
}

TEST(LzSolidTest, RunsLongerThanTheWindowKeepTheDecodersWindowPosition) {
  // Entries of odd sizes in a 32 KiB window: raw blocks must stop at every
  // window end the decoder meets, wherever the entry began.
  LzEncoderOptions options;
  options.level = 3;
  options.dictionarySize = 1u << 15;
  options.forcing.blockKind = 1;
  std::vector<Bytes> entries;
  for (std::uint32_t i = 0; i < 6; ++i) entries.push_back(RandomBytes(11111 * (i + 1), 40 + i));
  ExpectSolidRun(entries, options);
  options.forcing.blockKind = -1;
  for (Bytes& e : entries) e = WordText(e.size(), static_cast<std::uint32_t>(e.size()));
  ExpectSolidRun(entries, options);
}

TEST(LzSolidTest, FirstEntryIsNeverSolidAndANonSolidEntryStartsOver) {
  LzEncoderOptions options;
  options.level = 4;
  LzEncoder encoder(options);
  LzRoundTrip trip;
  const Bytes text = WordText(30000, 5);
  LzPackedEntry entry;
  // Asked for solid, the first entry still starts a fresh window (as the
  // decoder's first entry does).
  ASSERT_EQ(encoder.Encode(text, true, &entry), kResultOk);
  EXPECT_TRUE(trip.Decode(entry, text.size(), true) == text);
  ASSERT_EQ(encoder.Encode(text, false, &entry), kResultOk);
  const std::size_t fresh = entry.bytes.size();
  EXPECT_TRUE(trip.Decode(entry, text.size(), false) == text);
  EXPECT_GT(fresh, 1000u);  // it could not lean on the first entry
}

}  // namespace
}  // namespace lbx::test
