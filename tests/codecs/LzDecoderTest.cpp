// The LZ decoder of methods 1 to 4, entry by entry: every block and symbol
// kind, window sizes and wrap-around, solid runs, filters, progress, and the
// damaged streams that must end in 28080.
#include "codecs/lz/LzDecoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "DecodeHarness.h"
#include "LzStreamWriter.h"
#include "crypto/Crc32.h"

namespace lbx {
namespace {

using test::CodeBlockOptions;
using test::DecodeHarness;
using test::FlatLengths;
using test::LzStreamWriter;

constexpr std::uint32_t k64K = 1u << 16;

std::vector<std::uint8_t> Text(std::size_t n, std::uint32_t seed) {
  // Bytes from a small alphabet with repeats, as text has.
  std::mt19937 random(seed);
  std::vector<std::uint8_t> bytes(n);
  for (std::uint8_t& b : bytes) b = static_cast<std::uint8_t>('a' + random() % 6);
  return bytes;
}

struct LzDecoderTest : ::testing::Test {
  void SetUp() override {
    decoder = std::make_unique<LzDecoder>();
    ASSERT_EQ(decoder->Setup(harness.context), kResultOk);
  }

  std::vector<std::uint8_t> Decode(const LzStreamWriter& writer, std::uint32_t windowSize, std::uint32_t solid = 0,
                                   std::uint32_t streamHeader = 0) {
    const std::vector<std::uint8_t> expected = writer.Output();
    return harness.Decode(*decoder, writer.Bytes(), expected.size(), {streamHeader, solid, windowSize});
  }

  void ExpectDecodes(const LzStreamWriter& writer, std::uint32_t windowSize, std::uint32_t solid = 0) {
    const std::vector<std::uint8_t> expected = writer.Output();
    const std::vector<std::uint8_t> out = Decode(writer, windowSize, solid);
    EXPECT_EQ(harness.result, kResultOk);
    ASSERT_EQ(out.size(), expected.size());
    EXPECT_TRUE(out == expected);
    EXPECT_EQ(harness.record.crcRegister, Crc32Update(0xFFFFFFFFu, expected.data(),
                                                      static_cast<std::uint32_t>(expected.size())));
  }

  DecodeHarness harness;
  std::unique_ptr<LzDecoder> decoder;
};

// Literals and matches of every form, in each of the table transmissions.
TEST_F(LzDecoderTest, EveryTableTransmission) {
  struct Case {
    const char* what;
    CodeBlockOptions options;
  };
  std::vector<std::uint32_t> reversed = FlatLengths(311);
  std::reverse(reversed.begin(), reversed.end());
  std::vector<std::uint32_t> sparse(311, 0);  // only some symbols: zero runs in the pre-code
  for (std::uint32_t s : {97u, 98u, 99u, 100u, 101u, 102u, 273u, 274u, 275u, 276u}) sparse[s] = 4;
  for (std::uint32_t s : {0u, 1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u, 9u, 10u, 11u}) sparse[s] = 5;
  std::vector<Case> cases = {{"pre-coded", {}}, {"delta", {}}, {"two tables", {}}, {"sparse pre-coded", {}}};
  cases[1].options.deltaLengths = true;
  cases[2].options.mainB = reversed;
  cases[3].options.mainA = sparse;
  for (const Case& c : cases) {
    LzStreamWriter writer(k64K);
    writer.BeginCodeBlock(c.options);
    const std::vector<std::uint8_t> text = Text(3000, 1);
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (c.options.mainA == sparse && text[i] > 'f') continue;
      writer.Literal(text[i]);
      if (i % 97 == 50) writer.Match(3, 7 + i % 40);
      if (i % 101 == 60 && c.options.mainA != sparse) writer.Match(2, 1 + i % 50);
      if (i % 211 == 70 && i > 200 && c.options.mainA != sparse) writer.LongMatch(20, 100);
    }
    writer.EndBlock();
    SCOPED_TRACE(c.what);
    ExpectDecodes(writer, k64K);
  }
}

TEST_F(LzDecoderTest, MatchesOfEveryKindAcrossTheWindowEnd) {
  // 32 KiB window, about 200 KiB of output: copies wrap and flush mid-match.
  constexpr std::uint32_t kWindow = 1u << 15;
  LzStreamWriter writer(kWindow);
  std::mt19937 random(2);
  CodeBlockOptions options;
  writer.BeginCodeBlock(options);
  for (std::uint8_t b : Text(600, 3)) writer.Literal(b);
  for (std::uint32_t d : {500u, 400u, 300u, 200u}) writer.Match(3, d);  // every repeat distance set
  writer.Rep(3, 10);
  for (int step = 0; step < 6000; ++step) {
    const std::size_t have = writer.expected.size();
    switch (random() % 9) {
      case 0: writer.Literal(static_cast<std::uint8_t>(random())); break;
      case 1: writer.Match(2, 1 + random() % 256); break;
      case 2: writer.Match(3, 1 + random() % std::min<std::size_t>(have, 32768)); break;
      case 3: writer.LongMatch(4 + random() % 256, 1 + random() % std::min<std::size_t>(have, kWindow)); break;
      case 4: writer.LongMatch(257 + random() % 200, 1 + random() % std::min<std::size_t>(have, kWindow), true); break;
      case 5: writer.Rep(random() % 4, 2 + random() % 300); break;
      case 6: writer.LastRep(); break;
      case 7: writer.LastDistanceByte(); break;
      default: writer.Match(2 + random() % 2, 1 + random() % 8); break;  // overlapping copies
    }
    if (step % 1000 == 999) {
      writer.EndBlock();
      writer.BeginCodeBlock(options);
    }
  }
  writer.EndBlock();
  ASSERT_GT(writer.expected.size(), 6u * kWindow);
  ExpectDecodes(writer, kWindow);
}

TEST_F(LzDecoderTest, CodesLongerThanTheFirstLookupLevel) {
  // Every table with codes up to 15 bits, so that symbols, lengths, distance
  // slots and low bits also take the second lookup level inside the fast loop
  // and in the one-symbol step, in both table modes.
  struct Case {
    const char* what;
    bool twoTables;
  };
  const Case cases[] = {{"one table", false}, {"two tables, extended distances", true}};
  for (const Case& c : cases) {
    CodeBlockOptions options;
    options.mainA = test::SkewedLengths(311, 15, 1);
    if (c.twoTables) {
      options.mainB = test::SkewedLengths(311, 14, 2);
      options.lowBits = test::SkewedLengths(16, 15, 5);
    }
    options.lengths = test::SkewedLengths(25, 15, 3);
    options.distances = test::SkewedLengths(54, 15, 4);
    LzStreamWriter writer(k64K);
    writer.BeginCodeBlock(options);
    std::mt19937 random(8);
    for (std::uint32_t s = 0; s < 256; ++s) writer.Literal(static_cast<std::uint8_t>(s));
    for (std::uint32_t d : {50u, 40u, 30u, 20u}) writer.Match(3, d);
    for (int step = 0; step < 30000; ++step) {
      const std::size_t have = writer.expected.size();
      switch (random() % 6) {
        case 0: writer.Match(2, 1 + random() % 256); break;
        case 1: writer.Match(3, 1 + random() % std::min<std::size_t>(have, 32768)); break;
        case 2: writer.LongMatch(4 + random() % 256, 1 + random() % std::min<std::size_t>(have, k64K)); break;
        case 3: writer.Rep(random() % 4, 3 + random() % 250); break;
        default: writer.Literal(static_cast<std::uint8_t>(random())); break;
      }
    }
    writer.EndBlock();
    SCOPED_TRACE(c.what);
    ExpectDecodes(writer, k64K);
  }
}

TEST_F(LzDecoderTest, MatchCopiesAtEveryLengthAndDistanceBoundary) {
  // Copies move whole 8- and 4-byte pieces where the distance allows; each
  // must give the byte-by-byte result and write nothing past its end. After
  // every match, one from nearly a window back reads the bytes just ahead of
  // the write position, which are a lap old and must still be intact.
  constexpr std::uint32_t kWindow = 1u << 16;
  LzStreamWriter writer(kWindow);
  writer.BeginCodeBlock({});
  std::mt19937 random(7);
  for (std::uint32_t i = 0; i < kWindow + 1000; ++i) writer.Literal(static_cast<std::uint8_t>(random()));
  const std::uint32_t lengths[] = {2, 3, 4, 5, 7, 8, 9, 15, 16, 17, 31, 64, 259, 300};
  const std::uint32_t distances[] = {1, 2, 3, 4, 5, 7, 8, 9, 15, 16, 17, 300, kWindow - 8, kWindow - 1, kWindow};
  for (std::uint32_t length : lengths) {
    for (std::uint32_t distance : distances) {
      if ((length == 2 && distance > 256) || (length == 3 && distance > 32768)) continue;  // no such symbols
      writer.Match(length, distance);
      writer.LongMatch(16, kWindow - 3);
      writer.Literal(static_cast<std::uint8_t>(random()));
    }
  }
  writer.EndBlock();
  ExpectDecodes(writer, kWindow);
}

TEST_F(LzDecoderTest, RepeatDistancesShiftOnEveryMatch) {
  LzStreamWriter writer(k64K);
  writer.BeginCodeBlock({});
  for (std::uint8_t b : Text(100, 4)) writer.Literal(b);
  for (std::uint32_t d : {40u, 30u, 20u, 10u}) writer.Match(3, d);  // repDistances (10, 20, 30, 40)
  writer.Rep(0, 2);                                                // length symbol 0: 2 bytes from 10
  writer.EndBlock();
  ExpectDecodes(writer, k64K);
  EXPECT_EQ(std::vector<std::uint32_t>(decoder->RepDistances(), decoder->RepDistances() + 4),
            (std::vector<std::uint32_t>{10, 10, 20, 30}));

  LzStreamWriter second(k64K);
  second.BeginCodeBlock({});
  for (std::uint8_t b : Text(100, 5)) second.Literal(b);
  for (std::uint32_t d : {40u, 30u, 20u, 10u}) second.Match(3, d);
  second.Rep(2, 5);  // a plain shift also for a repeat: (30, 10, 20, 30)
  second.EndBlock();
  ExpectDecodes(second, k64K);
  EXPECT_EQ(std::vector<std::uint32_t>(decoder->RepDistances(), decoder->RepDistances() + 4),
            (std::vector<std::uint32_t>{30, 10, 20, 30}));
}

TEST_F(LzDecoderTest, RepeatLengthsAndTheLongEscapes) {
  LzStreamWriter writer(k64K);
  writer.BeginCodeBlock({});
  for (std::uint8_t b : Text(40000, 6)) writer.Literal(b);
  writer.Match(3, 32767);
  writer.Rep(0, 2);  // distance 32767: length symbol 0 is 2
  writer.Match(3, 32768);
  writer.Rep(0, 3);  // distance 32768: length symbol 0 is 3
  writer.Rep(0, 257, true);  // symbol 24 with a 14-bit 0: 257 whatever the distance
  writer.Rep(1, 16640, true);
  writer.LongMatch(16640, 1, true);  // symbol 310 with 16383: 16640 bytes
  writer.LastRep();
  writer.EndBlock();
  ExpectDecodes(writer, k64K);
}

TEST_F(LzDecoderTest, ExtendedDistancesTakeTheLowBitsFromTheirTable) {
  for (std::uint32_t width : {4u, 5u, 15u}) {
    CodeBlockOptions options;
    options.lowBits = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 15};
    if (width == 4) options.lowBits = FlatLengths(16);
    options.lowBitsWidth = width;
    LzStreamWriter writer(1u << 20);
    writer.BeginCodeBlock(options);
    for (std::uint8_t b : Text(300000, 7)) writer.Literal(b);
    for (std::uint32_t d : {1u, 5u, 8u, 9u, 16u, 17u, 100u, 1000u, 4097u, 65536u, 65537u, 262143u, 299999u}) {
      writer.LongMatch(5, d);
    }
    writer.EndBlock();
    SCOPED_TRACE(width);
    ExpectDecodes(writer, 1u << 20);
  }
}

TEST_F(LzDecoderTest, WindowSizeSelectsTheDistanceSlots) {
  // The last slot of each table is accepted, the next one is damaged data. A
  // fresh window reads zeros before its first byte.
  struct Case {
    std::uint32_t windowSize;
    std::uint32_t slotCount;
  };
  const Case cases[] = {{1u << 15, 48}, {1u << 21, 50}, {1u << 22, 52}, {1u << 23, 54}, {1u << 24, 48}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.windowSize);
    for (std::uint32_t slot : {c.slotCount - 1, c.slotCount}) {
      if (slot >= 54) continue;
      decoder = std::make_unique<LzDecoder>();
      ASSERT_EQ(decoder->Setup(harness.context), kResultOk);
      LzStreamWriter writer(c.windowSize);
      writer.BeginCodeBlock({});
      writer.Literal('x');
      writer.Symbol(286);  // length 4
      writer.DistanceSlot(slot);
      writer.EndBlock();
      const std::vector<std::uint8_t> out = harness.Decode(*decoder, writer.Bytes(), 5, {0, 0, c.windowSize});
      if (slot < c.slotCount) {
        // The distance wraps around the ring (for 32 KiB onto the 'x' itself).
        std::vector<std::uint8_t> ring(c.windowSize, 0);
        ring[0] = 'x';
        const std::uint32_t distance = writer.Slots().base[slot] + 1;
        for (std::uint32_t k = 1; k < 5; ++k) ring[k] = ring[(k - distance) & (c.windowSize - 1)];
        EXPECT_EQ(harness.result, kResultOk);
        EXPECT_EQ(out, std::vector<std::uint8_t>(ring.begin(), ring.begin() + 5));
      } else {
        EXPECT_EQ(harness.result, kResultInvalidData);
      }
    }
  }
}

TEST_F(LzDecoderTest, RawBlocksOfEveryLayoutBetweenCodeBlocks) {
  struct Case {
    std::uint32_t sampleKind;
    std::int32_t mode;
    std::uint32_t deltaChannels;
    std::uint32_t modelChannels;
    std::size_t size;
  };
  const Case cases[] = {
      {0, 0, 1, 1, 1000}, {0, 1, 2, 3, 1001}, {0, 2, 4, 4, 999}, {0, 3, 3, 2, 5000},
      {0, 4, 1, 4, 32767}, {1, 0, 1, 1, 1001}, {1, 2, 3, 4, 3000}, {1, 1, 1, 2, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "kind " << c.sampleKind << " mode " << c.mode << " channels "
                                    << c.deltaChannels << "/" << c.modelChannels << " size " << c.size);
    std::vector<std::uint8_t> signal(c.size);
    for (std::size_t i = 0; i < c.size; ++i) {
      signal[i] = static_cast<std::uint8_t>(100 + 60 * std::sin(0.01 * static_cast<double>(i / 2)) + (i % 3));
    }
    LzStreamWriter writer(1u << 17);
    writer.BeginCodeBlock({});
    for (std::uint8_t b : Text(77, 8)) writer.Literal(b);
    writer.EndBlock();
    writer.RawBlock(c.sampleKind, c.mode, c.deltaChannels, c.modelChannels, signal);
    writer.BeginCodeBlock({});
    writer.LongMatch(40, static_cast<std::uint32_t>(c.size) + 30);  // back into both blocks
    writer.Literal('z');
    writer.EndBlock();
    writer.RawBlock(c.sampleKind, c.mode, c.deltaChannels, c.modelChannels, signal);
    ExpectDecodes(writer, 1u << 17);
  }
}

// A raw block of 0 bytes still resets its models and starts the range
// decoder (4 bytes), then decodes nothing; the next block follows its start.
TEST_F(LzDecoderTest, EmptyRawBlocksAnywhere) {
  LzStreamWriter writer(1u << 15);
  writer.RawBlock(1, 2, 1, 4, {});
  writer.BeginCodeBlock({});
  for (std::uint8_t b : Text(50, 11)) writer.Literal(b);
  writer.EndBlock();
  writer.RawBlock(0, 3, 4, 3, {});
  writer.RawBlock(0, 0, 1, 1, {});
  writer.RawBlock(0, 1, 2, 2, Text(301, 12));
  writer.RawBlock(0, 0, 1, 2, {});
  writer.BeginCodeBlock({});
  writer.LongMatch(30, 200);
  writer.EndBlock();
  ExpectDecodes(writer, 1u << 15);
}

TEST_F(LzDecoderTest, RawBlockEndingAtTheWindowEndFlushesAndWraps) {
  constexpr std::uint32_t kWindow = 1u << 15;
  LzStreamWriter writer(kWindow);
  writer.BeginCodeBlock({});
  for (std::uint8_t b : Text(kWindow - 1000, 9)) writer.Literal(b);
  writer.EndBlock();
  writer.RawBlock(0, 0, 1, 1, Text(1000, 10));
  writer.BeginCodeBlock({});
  writer.LongMatch(100, 1500);
  writer.EndBlock();
  ExpectDecodes(writer, kWindow);
}

TEST_F(LzDecoderTest, MatchCopiesLeaveTheWindowAheadAsItWas) {
  // The copies write past a match end and put those bytes back: the older
  // entry's bytes ahead of a shorter non-solid entry, and the zeros of a
  // fresh window past the last entry, are still there afterwards.
  constexpr std::uint32_t kWindow = 1u << 17;
  LzStreamWriter first(kWindow);
  first.BeginCodeBlock({});
  for (std::uint8_t b : Text(80000, 12)) first.Literal(b);
  first.EndBlock();
  ExpectDecodes(first, kWindow);
  const std::vector<std::uint8_t> older = first.expected;

  for (const std::uint32_t solid : {0u, 4u}) {
    LzStreamWriter next(kWindow, solid != 0 ? older : std::vector<std::uint8_t>{});
    next.BeginCodeBlock({});
    for (std::uint8_t b : Text(300, 13)) next.Literal(b);
    for (std::uint32_t length : {4u, 17u, 40u, 259u}) next.LongMatch(length, 1 + length % 7 * 9);
    next.EndBlock();
    ExpectDecodes(next, kWindow, solid);
    const std::uint8_t* window = decoder->Output().window;
    const std::size_t end = next.expected.size();
    SCOPED_TRACE(solid);
    if (solid == 0) {
      EXPECT_TRUE(std::equal(older.begin() + static_cast<std::ptrdiff_t>(end), older.end(), window + end));
    }
    EXPECT_TRUE(std::all_of(window + std::max<std::size_t>(end, older.size()), window + kWindow,
                            [](std::uint8_t b) { return b == 0; }));
  }
}

TEST_F(LzDecoderTest, SolidEntryReachesIntoThePreviousOne) {
  LzStreamWriter first(k64K);
  first.BeginCodeBlock({});
  for (std::uint8_t b : Text(50000, 11)) first.Literal(b);
  first.EndBlock();
  ExpectDecodes(first, k64K);

  LzStreamWriter second(k64K, first.expected);
  second.BeginCodeBlock({});
  second.LongMatch(200, 49000);  // from the first entry's bytes
  second.Literal('q');
  second.LongMatch(16000, 20000, true);  // across the window end, partly from the first entry
  second.EndBlock();
  ExpectDecodes(second, k64K, 4);

  // A solid entry cannot change the dictionary: 28080, nothing written.
  LzStreamWriter third(1u << 17, second.expected);
  third.BeginCodeBlock({});
  third.Literal('a');
  third.EndBlock();
  EXPECT_TRUE(Decode(third, 1u << 17, 4).empty());
  EXPECT_EQ(harness.result, kResultInvalidData);

  // Without the solid flag the new size is simply taken.
  LzStreamWriter fourth(1u << 17);
  fourth.BeginCodeBlock({});
  for (std::uint8_t b : Text(70000, 12)) fourth.Literal(b);
  fourth.LongMatch(1000, 65537);
  fourth.EndBlock();
  ExpectDecodes(fourth, 1u << 17);
}

TEST_F(LzDecoderTest, EmptyEntryReadsNothingAndKeepsTheSolidWindow) {
  LzStreamWriter first(k64K);
  first.BeginCodeBlock({});
  for (std::uint8_t b : Text(1000, 13)) first.Literal(b);
  first.EndBlock();
  ExpectDecodes(first, k64K);

  // Zero bytes of stream would fail as a block header if one were read.
  EXPECT_TRUE(harness.Decode(*decoder, std::vector<std::uint8_t>(64, 0), 0, {0, 4, k64K}).empty());
  EXPECT_EQ(harness.result, kResultOk);
  EXPECT_EQ(harness.record.crcRegister, 0xFFFFFFFFu);

  LzStreamWriter third(k64K, first.expected);
  third.BeginCodeBlock({});
  third.LongMatch(1000, 1000);
  third.EndBlock();
  ExpectDecodes(third, k64K, 4);
}

TEST_F(LzDecoderTest, OutputOfExactlyOneWindowThenASolidEntry) {
  constexpr std::uint32_t kWindow = 1u << 15;
  LzStreamWriter first(kWindow);
  first.BeginCodeBlock({});
  for (std::uint8_t b : Text(kWindow - 16640, 14)) first.Literal(b);
  first.LongMatch(16640, 3, true);  // the last match fills the window exactly
  first.EndBlock();
  ASSERT_EQ(first.expected.size(), kWindow);
  ExpectDecodes(first, kWindow);
  EXPECT_EQ(decoder->Output().writePos, 0u);

  LzStreamWriter second(kWindow, first.expected);
  second.BeginCodeBlock({});
  second.Literal('!');
  second.LongMatch(500, kWindow - 100);
  second.EndBlock();
  ExpectDecodes(second, kWindow, 4);
}

TEST_F(LzDecoderTest, E8SeesTheWindowChunks) {
  // An entry of one 32 KiB window plus 300 bytes leaves in two chunks. A call
  // in the last 7 bytes of the first chunk stays; one in the second chunk is
  // made relative to its position in the entry.
  constexpr std::uint32_t kWindow = 1u << 15;
  std::vector<std::uint8_t> content(kWindow + 300, 0x90);
  auto put = [&](std::size_t at, std::uint32_t operand) {
    content[at] = 0xE8;
    for (int k = 0; k < 4; ++k) content[at + 1 + k] = static_cast<std::uint8_t>(operand >> (8 * k));
  };
  put(100, 5000);                // first chunk: 5000 - 100
  put(kWindow - 7, 5000);        // among the last 7 bytes of the first chunk: unchanged
  put(kWindow + 20, 20000);      // second chunk: 20000 - (32768 + 20)
  LzStreamWriter writer(kWindow);
  writer.FilterHeaderE8();
  writer.BeginCodeBlock({});
  for (std::uint8_t b : content) writer.Literal(b);
  writer.EndBlock();

  const std::vector<std::uint8_t> out = Decode(writer, kWindow, 0, 1);
  ASSERT_EQ(harness.result, kResultOk);
  ASSERT_EQ(out.size(), content.size());
  auto operand = [&](std::size_t at) {
    std::uint32_t v = 0;
    for (int k = 0; k < 4; ++k) v |= static_cast<std::uint32_t>(out[at + 1 + k]) << (8 * k);
    return static_cast<std::int32_t>(v);
  };
  EXPECT_EQ(operand(100), 4900);
  EXPECT_EQ(operand(kWindow - 7), 5000);
  EXPECT_EQ(operand(kWindow + 20), 20000 - static_cast<std::int32_t>(kWindow + 20));
}

TEST_F(LzDecoderTest, ProgressByThresholdAndCancel) {
  LzStreamWriter writer(1u << 18);
  writer.BeginCodeBlock({});
  for (std::uint8_t b : Text(200000, 15)) writer.Literal(b);
  writer.EndBlock();
  ExpectDecodes(writer, 1u << 18);
  std::vector<std::uint32_t> chunks;
  std::vector<std::uint32_t> percents;
  for (const DecodeHarness::Report& r : harness.progress) {
    chunks.push_back(r.chunk);
    percents.push_back(r.percent);
  }
  // max(200000 / 100, 32768) = 32768 bytes between reports, then the rest.
  EXPECT_EQ(chunks, (std::vector<std::uint32_t>{32768, 32768, 32768, 32768, 32768, 32768, 3392}));
  EXPECT_EQ(percents, (std::vector<std::uint32_t>{16, 32, 49, 65, 81, 98, 100}));
  EXPECT_EQ(harness.record.producedBytes, 200000u);

  // 5,000,000 bytes: 1 % is 50000, above the 32768 floor. Matches of 250 bytes
  // land exactly on every multiple of 50000.
  LzStreamWriter large(k64K);
  large.BeginCodeBlock({});
  for (std::uint8_t b : Text(250, 16)) large.Literal(b);
  while (large.expected.size() < 5000000) large.LongMatch(250, 1);
  large.EndBlock();
  ExpectDecodes(large, k64K);
  std::vector<std::uint32_t> wantPercents;
  for (std::uint32_t k = 1; k <= 100; ++k) wantPercents.push_back(k);
  chunks.clear();
  percents.clear();
  for (const DecodeHarness::Report& r : harness.progress) {
    chunks.push_back(r.chunk);
    percents.push_back(r.percent);
  }
  EXPECT_EQ(chunks, std::vector<std::uint32_t>(100, 50000));
  EXPECT_EQ(percents, wantPercents);

  // A cancel stops at the next step; what was decoded is still written.
  harness.progressReply = 0;
  const std::vector<std::uint8_t> out = Decode(writer, 1u << 18);
  EXPECT_EQ(harness.result, kResultCancelled);
  const std::vector<std::uint8_t> expected = writer.Output();
  EXPECT_EQ(out, std::vector<std::uint8_t>(expected.begin(), expected.begin() + 32769));
}

TEST_F(LzDecoderTest, DamagedStreamsEndWithoutTheFinalFlush) {
  struct Case {
    const char* what;
    std::uint32_t unpackedSize;
    void (*build)(LzStreamWriter&);
  };
  const Case cases[] = {
      {"incomplete main table", 10,
       [](LzStreamWriter& w) {
         CodeBlockOptions o;
         o.mainA = std::vector<std::uint32_t>(311, 9);
         w.BeginCodeBlock(o);
         w.EndBlock(5);
       }},
      {"symbol 256 before any repeat match", 10,
       [](LzStreamWriter& w) {
         w.BeginCodeBlock({});
         w.Literal('a');
         w.Match(3, 1);
         w.Symbol(256);
         w.EndBlock();
       }},
      {"symbol 257 before any match", 10,
       [](LzStreamWriter& w) {
         w.BeginCodeBlock({});
         w.Literal('a');
         w.Symbol(257);
         w.EndBlock();
       }},
      {"unset repeat distance", 10,
       [](LzStreamWriter& w) {
         w.BeginCodeBlock({});
         w.Literal('a');
         w.Match(2, 1);
         w.Symbol(259);
         w.BlockBits().Put(0, 8);
         w.EndBlock();
       }},
      {"match past the entry's end", 6,
       [](LzStreamWriter& w) {
         w.BeginCodeBlock({});
         w.Literal('a');
         w.Literal('b');
         w.LongMatch(5, 2);
         w.EndBlock();
       }},
      {"empty raw blocks up to the data end", 10,
       [](LzStreamWriter& w) {
         for (int i = 0; i < 3000; ++i) w.RawBlock(0, 0, 1, 1, {});
       }},
      {"raw block past the window end", 40000,
       [](LzStreamWriter& w) {
         w.BeginCodeBlock({});
         for (int i = 0; i < 32000; ++i) w.Literal('r');
         w.EndBlock();
         w.RawBlock(0, 0, 1, 1, std::vector<std::uint8_t>(1000, 1));
       }},
      {"raw block with a target outside the model", 10,
       [](LzStreamWriter& w) {
         w.stream.Put(1, 1);
         w.stream.Put(0, 8);
         w.stream.Put(10, 15);
         w.stream.Put(0xFFFFFFFFu, 32);
       }},
      {"low-bits width 0", 10,
       [](LzStreamWriter& w) {
         w.stream.Put(0, 1);
         w.stream.Put(10, 15);
         w.stream.Put(1, 1);
         w.stream.Put(0, 4);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LzStreamWriter writer(1u << 15);
    c.build(writer);
    const std::vector<std::uint8_t> out = harness.Decode(*decoder, writer.Bytes(), c.unpackedSize, {0, 0, 1u << 15});
    EXPECT_EQ(harness.result, kResultInvalidData);
    EXPECT_TRUE(out.empty());
  }
}

}  // namespace
}  // namespace lbx
