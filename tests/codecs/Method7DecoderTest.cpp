// The method-7 decoder entry by entry: every step kind and its contexts, the
// length rows and distance slots, windows and wrap-around, solid runs that keep
// the models, filter headers, progress, and the damaged streams that must end
// in 28080.
#include "codecs/method7/Method7Decoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <vector>

#include "DecodeHarness.h"
#include "Method7StreamWriter.h"
#include "SampleStreams.h"
#include "codecs/Dispatch.h"
#include "codecs/filters/E8Transform.h"
#include "crypto/Crc32.h"

namespace lbx {
namespace {

using test::DecodeHarness;
using Writer = test::Method7StreamWriter;

constexpr std::uint32_t k32K = 1u << 15;
constexpr std::uint32_t k64K = 1u << 16;

std::vector<std::uint8_t> Text(std::size_t n, std::uint32_t seed) {
  std::mt19937 random(seed);
  std::vector<std::uint8_t> bytes(n);
  for (std::uint8_t& b : bytes) b = static_cast<std::uint8_t>('a' + random() % 6);
  return bytes;
}

// Literals from a small alphabet with a few matches, so that the models learn.
void WriteText(Writer& w, std::size_t n, std::uint32_t seed) {
  std::mt19937 random(seed);
  for (std::uint8_t b : Text(n, seed)) {
    w.Literal(b);
    if (random() % 20 == 0 && w.output.size() > 20) w.Match(2 + random() % 6, 1 + random() % 20);
  }
}

// Every case runs with both forms of the step loop (the stub's small one and
// the archiver's fast one).
struct Method7DecoderTest : ::testing::TestWithParam<bool> {
  void SetUp() override {
    Method7Decoder::UseFastSteps(GetParam());
    decoder = NewDecoder();
  }
  void TearDown() override { Method7Decoder::UseFastSteps(false); }

  std::unique_ptr<Method7Decoder> NewDecoder() {
    auto d = std::make_unique<Method7Decoder>();
    EXPECT_EQ(d->Setup(harness.context), kResultOk);
    return d;
  }

  std::vector<std::uint8_t> Decode(Writer& w, std::uint32_t windowSize, std::uint32_t solid = 0,
                                   std::uint32_t streamHeader = 0) {
    return harness.Decode(*decoder, w.Finish(), w.output.size(), {streamHeader, solid, windowSize});
  }

  // Decodes the writer's entry and checks it byte for byte and by its CRC.
  void ExpectDecodes(Writer& w, std::uint32_t windowSize, std::uint32_t solid = 0) {
    const std::vector<std::uint8_t> expected = w.output;
    const std::vector<std::uint8_t> out = Decode(w, windowSize, solid);
    EXPECT_EQ(harness.result, kResultOk);
    ASSERT_EQ(out.size(), expected.size());
    EXPECT_TRUE(out == expected);
    EXPECT_EQ(harness.record.crcRegister,
              Crc32Update(0xFFFFFFFFu, expected.data(), static_cast<std::uint32_t>(expected.size())));
  }

  DecodeHarness harness;
  std::unique_ptr<Method7Decoder> decoder;
};

INSTANTIATE_TEST_SUITE_P(StepLoops, Method7DecoderTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& form) { return form.param ? "Fast" : "Small"; });

TEST_P(Method7DecoderTest, EveryStepKindAcrossTheWindowEnd) {
  // Several windows of output: copies wrap and flush in mid-match, and every
  // model is selected under every pair of step kinds.
  for (std::uint32_t window : {k32K, k64K}) {
    SCOPED_TRACE(window);
    decoder = NewDecoder();
    Writer w(window);
    w.BeginEntry(false);
    WriteText(w, 600, 1);
    for (std::uint32_t d : {500u, 400u, 300u, 200u}) w.Match(3, d);
    std::mt19937 random(2);
    while (w.output.size() < 6 * window) {
      test::RandomStep(w, random, window, 2000);
    }
    ExpectDecodes(w, window);
  }
}

TEST_P(Method7DecoderTest, StepStateAfterEachKind) {
  struct Case {
    const char* what;
    std::function<void(Writer&)> build;
    Method7Decoder::StepState want;
  };
  const auto literals = [](Writer& w, const char* text) {
    for (const char* p = text; *p != 0; ++p) w.Literal(static_cast<std::uint8_t>(*p));
  };
  const Case cases[] = {
      // Repeat code 5 before any repeat match copies 0 bytes from distance 1,
      // and counts as a step of kind 2 for the literal that follows.
      {"last repeat match at the start",
       [](Writer& w) {
         w.LastRep();
         w.Literal('x');
       },
       {2, 0, 'x', 0, 0, {0, 0, 0, 0}, 1, 1}},
      // After a match of length 3 from distance 10 ending at position 23 the
      // context is the byte at 13, the one after the copied source.
      {"match sets the context to the byte after its source",
       [&](Writer& w) {
         literals(w, "abcdefghijklmnopqrst");
         w.Match(3, 10);
       },
       {0, 1, 'n', 0, 0, {9, 0, 0, 0}, 10, 23}},
      // A repeated byte before any match repeats the previous byte.
      {"repeated byte from the starting distance",
       [&](Writer& w) {
         literals(w, "ab");
         w.RepeatedByte();
       },
       {0, 3, 'b', 0, 0, {0, 0, 0, 0}, 1, 3}},
      // Repeat distance 2 moves to the front; 0 and 1 move one place down.
      {"repeat match moves its distance to the front",
       [&](Writer& w) {
         literals(w, "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGH");
         for (std::uint32_t d : {40u, 30u, 20u, 10u}) w.Match(2, d);
         w.Rep(2, 4);
       },
       {1, 2, 0, 4, 29, {29, 9, 19, 39}, 30, 56}},
      // Code 5 repeats length and distance without touching the distances.
      {"last repeat match again",
       [&](Writer& w) {
         literals(w, "0123456789abcdefghij");
         w.Match(3, 7);
         w.Match(2, 15);
         w.Rep(1, 5);
         w.Literal('!');
         w.LastRep();
       },
       {0, 2, 0, 5, 6, {6, 14, 0, 0}, 7, 36}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Writer w(k64K);
    w.BeginEntry(false);
    c.build(w);
    ExpectDecodes(w, k64K);
    const Method7Decoder::StepState& s = decoder->State();
    Method7Decoder::StepState want = c.want;
    if (want.contextByte == 0) want.contextByte = w.ContextByte();  // bytes that depend on the copy
    EXPECT_EQ(s.prevKind, want.prevKind);
    EXPECT_EQ(s.lastKind, want.lastKind);
    EXPECT_EQ(s.contextByte, want.contextByte);
    EXPECT_EQ(s.lastRepLength, want.lastRepLength);
    EXPECT_EQ(s.lastRepDistance, want.lastRepDistance);
    EXPECT_EQ(std::vector<std::uint32_t>(s.repDistances, s.repDistances + 4),
              std::vector<std::uint32_t>(want.repDistances, want.repDistances + 4));
    EXPECT_EQ(s.lastDistance, want.lastDistance);
    EXPECT_EQ(s.positionCounter, want.positionCounter);
  }
}

TEST_P(Method7DecoderTest, ContextsSelectTrainedModels) {
  // Literal models trained apart by their context byte and by the kind of the
  // step before: a decoder that picked the wrong model (or the wrong literal
  // set, whose increments differ) would lose the stream.
  Writer w(k64K);
  w.BeginEntry(false);
  std::mt19937 random(3);
  for (int i = 0; i < 20000; ++i) {
    const std::uint8_t previous = w.output.empty() ? 0 : w.output.back();
    switch (random() % 5) {
      case 0: w.RepeatedByte(); break;
      case 1:
        if (w.output.size() > 40) {
          w.Match(2 + random() % 3, 1 + random() % 40);
          break;
        }
        [[fallthrough]];
      default: w.Literal(static_cast<std::uint8_t>(previous * 7 + w.LastKind() + 1)); break;
    }
  }
  ExpectDecodes(w, k64K);
}

TEST_P(Method7DecoderTest, LengthsOfEveryRowAndTheEscape) {
  // The first and last length of every row, the escape at 257 with its 14
  // direct bits (16383 gives 16640), for new and repeat matches.
  const std::uint32_t lengths[] = {2,   3,   4,   5,   6,   9,   10,  17,  18,    33,   34,
                                   65,  66,  129, 130, 256, 257, 258, 1000, 16639, 16640};
  Writer w(k64K);
  w.BeginEntry(false);
  WriteText(w, 100, 4);
  for (std::uint32_t length : lengths) {
    SCOPED_TRACE(length);
    w.Match(length, 1 + length % 50);
    w.Literal('.');
    w.Rep(length % 4, length);
    w.LastRep();
  }
  ExpectDecodes(w, k64K);
}

TEST_P(Method7DecoderTest, DistancesOfEverySlot) {
  // The first and last distance of each of the 50 slots, with lengths that use
  // all four slot models. Distances beyond the 32 KiB window wrap around it.
  Writer w(k32K);
  w.BeginEntry(false);
  for (std::uint8_t b : Text(k32K + 1000, 5)) w.Literal(static_cast<std::uint8_t>(b + w.output.size() % 7));
  std::uint32_t base = 0;
  for (std::uint32_t slot = 0; slot < 50; ++slot) {
    const std::uint32_t bits = slot < 4 ? 0 : slot / 2 - 1;
    w.Match(2 + slot % 4, base + 1);
    w.Match(5 + slot % 3, base + (1u << bits));
    base += 1u << bits;
  }
  EXPECT_EQ(base, 33554432u);  // the largest distance
  ExpectDecodes(w, k32K);
}

TEST_P(Method7DecoderTest, SolidEntriesKeepTheModelsAndTheWindow) {
  // Entry 1 ends at a position that is not a multiple of 4, so a position
  // counter carried into entry 2 would pick other is-match models.
  Writer w(k64K);
  w.BeginEntry(false);
  WriteText(w, 5001, 6);
  ExpectDecodes(w, k64K);
  const std::vector<std::uint8_t> first = w.Finish();
  const std::size_t firstSize = w.output.size();

  w.BeginEntry(true);
  WriteText(w, 3000, 7);
  w.Match(200, 3500);  // back into entry 1
  w.LastRep();
  const std::vector<std::uint8_t> second = w.Finish();
  const std::vector<std::uint8_t> secondOut = w.output;
  ExpectDecodes(w, k64K, 4);

  // The same bytes without the solid flag meet fresh models and lose the stream.
  harness.Decode(*decoder, first, firstSize, {0, 0, k64K});
  const std::vector<std::uint8_t> out = harness.Decode(*decoder, second, secondOut.size(), {0, 0, k64K});
  EXPECT_TRUE(harness.result != kResultOk || out != secondOut);

  // An entry written with fresh models decodes without the flag; the window
  // keeps entry 1's bytes, which the writer knows as well.
  harness.Decode(*decoder, first, firstSize, {0, 0, k64K});
  w.BeginEntry(false);
  WriteText(w, 2000, 8);
  ExpectDecodes(w, k64K, 0);

  // The first entry of a new decoder is never a continuation.
  decoder = NewDecoder();
  Writer fresh(k64K);
  fresh.BeginEntry(false);
  WriteText(fresh, 3000, 9);
  ExpectDecodes(fresh, k64K, 4);

  // A solid entry cannot change the dictionary: nothing is decoded.
  fresh.BeginEntry(true);
  WriteText(fresh, 100, 10);
  EXPECT_TRUE(Decode(fresh, k32K, 4).empty());
  EXPECT_EQ(harness.result, kResultInvalidData);
}

TEST_P(Method7DecoderTest, EmptyEntryKeepsTheSolidWindow) {
  Writer w(k32K);
  w.BeginEntry(false);
  WriteText(w, 1000, 11);
  const std::uint32_t firstSize = static_cast<std::uint32_t>(w.output.size());
  ExpectDecodes(w, k32K);

  // 0 bytes: the filter header and the range coder's four bytes, nothing else.
  w.BeginEntry(true, {2, 0});
  EXPECT_TRUE(Decode(w, k32K, 4, 1).empty());
  EXPECT_EQ(harness.result, kResultOk);
  EXPECT_EQ(harness.record.unpackFlags, 2u);
  EXPECT_EQ(decoder->Output().writePos, firstSize);

  w.BeginEntry(true);
  w.Match(100, firstSize - 100);
  ExpectDecodes(w, k32K, 4);
}

TEST_P(Method7DecoderTest, OutputOfExactlyOneWindowThenASolidEntry) {
  // The whole window leaves in one flush; the next entry starts at position 0.
  Writer w(k32K);
  w.BeginEntry(false);
  WriteText(w, 1000, 12);
  while (k32K - w.output.size() > 301) w.Match(300, 999);
  const std::uint32_t rest = k32K - static_cast<std::uint32_t>(w.output.size());
  if (rest == 1) w.Literal('z');
  if (rest >= 2) w.Match(rest, 999);
  ASSERT_EQ(w.output.size(), k32K);
  ExpectDecodes(w, k32K);
  EXPECT_EQ(decoder->Output().writePos, 0u);
  w.BeginEntry(true);
  w.Literal('!');
  w.Match(500, k32K - 100);
  ExpectDecodes(w, k32K, 4);
}

TEST_P(Method7DecoderTest, FilterHeadersComeBeforeTheRangeCoder) {
  // Each header must be read whole before the range coder's first bytes. The
  // channel and image filters start beyond the entry's end here, so the bytes
  // pass as decoded.
  struct Case {
    const char* what;
    std::vector<std::uint8_t> header;
    std::uint32_t flags;
  };
  const Case cases[] = {
      {"no filters", {0, 0}, 0},
      {"E8 on a chunk below 256 bytes", {2, 0}, 2},
      {"channel", {4, 0, 0, 1, 0, 0, 1, 0}, 4},
      {"image", {8, 0, 0, 0, 1, 0, 10, 0, 0, 0, 16, 0, 0, 0, 64, 0, 0, 0, 1}, 8},
      {"channel and image", {12, 0, 0, 1, 0, 0, 1, 0, 0, 0, 1, 0, 10, 0, 0, 0, 16, 0, 0, 0, 64, 0, 0, 0, 1}, 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Writer w(k32K);
    w.BeginEntry(false, c.header);
    WriteText(w, 200, 13);
    w.Literal(0xE8);
    for (int i = 0; i < 4; ++i) w.Literal(1);
    const std::vector<std::uint8_t> expected = w.output;
    const std::vector<std::uint8_t> out = Decode(w, k32K, 0, 1);
    EXPECT_EQ(harness.result, kResultOk);
    EXPECT_EQ(harness.record.unpackFlags, c.flags);
    EXPECT_TRUE(out == expected);
  }
}

TEST_P(Method7DecoderTest, E8SeesTheWindowChunks) {
  // An entry of one 32 KiB window plus 300 bytes leaves in two chunks; each is
  // transformed on its own with the entry's running position.
  std::vector<std::uint8_t> content = Text(k32K + 300, 14);
  for (std::size_t at : {std::size_t{100}, std::size_t{k32K - 7}, std::size_t{k32K + 20}}) {
    content[at] = 0xE8;
    content[at + 1] = 0x88;
    content[at + 2] = 0x13;
    content[at + 3] = 0;
    content[at + 4] = 0;
  }
  Writer w(k32K);
  w.BeginEntry(false, {2, 0});
  for (std::uint8_t b : content) w.Literal(b);
  const std::vector<std::uint8_t> out = Decode(w, k32K, 0, 1);
  ASSERT_EQ(harness.result, kResultOk);

  UnpackRecord record{};
  record.callFileSize = static_cast<std::uint32_t>(content.size());
  E8Transform(content.data(), k32K, record);
  E8Transform(content.data() + k32K, 300, record);
  EXPECT_TRUE(out == content);
  EXPECT_EQ(out[101], 0x88 - 100);           // made relative in the first chunk
  EXPECT_EQ(out[k32K - 6], 0x88);            // among its last 7 bytes: unchanged
}

TEST_P(Method7DecoderTest, ProgressByThresholdAndCancel) {
  Writer w(1u << 18);
  w.BeginEntry(false);
  for (std::uint8_t b : Text(200000, 15)) w.Literal(b);
  ExpectDecodes(w, 1u << 18);
  std::vector<std::uint32_t> chunks;
  std::vector<std::uint32_t> percents;
  for (const DecodeHarness::Report& r : harness.progress) {
    chunks.push_back(r.chunk);
    percents.push_back(r.percent);
  }
  // max(200000 / 100, 32768) = 32768 bytes between reports, then the rest.
  EXPECT_EQ(chunks, (std::vector<std::uint32_t>{32768, 32768, 32768, 32768, 32768, 32768, 3392}));
  EXPECT_EQ(percents, (std::vector<std::uint32_t>{16, 32, 49, 65, 81, 98, 100}));

  // 5,000,000 bytes: 1 % is 50000. Matches of 250 bytes land on every multiple.
  Writer large(k64K);
  large.BeginEntry(false);
  for (std::uint8_t b : Text(250, 16)) large.Literal(b);
  while (large.output.size() < 5000000) large.Match(250, 250);
  ExpectDecodes(large, k64K);
  chunks.clear();
  for (const DecodeHarness::Report& r : harness.progress) chunks.push_back(r.chunk);
  EXPECT_EQ(chunks, std::vector<std::uint32_t>(100, 50000));

  // A cancel ends the entry after the step that follows the report; what was
  // decoded is still written.
  harness.progressReply = 0;
  w.BeginEntry(false);
  for (std::uint8_t b : Text(200000, 15)) w.Literal(b);
  const std::vector<std::uint8_t> expected = w.output;
  const std::vector<std::uint8_t> out = Decode(w, 1u << 18);
  EXPECT_EQ(harness.result, kResultCancelled);
  EXPECT_EQ(out, std::vector<std::uint8_t>(expected.begin(), expected.begin() + 32769));
}

TEST_P(Method7DecoderTest, RunsOfEmptySteps) {
  // A few copies of nothing are valid; a long run is how damaged data would
  // keep the decoder busy for ever, and ends as damaged.
  const struct {
    std::uint32_t run;
    ResultCode want;
  } cases[] = {{1, kResultOk}, {2, kResultOk}, {64, kResultOk}, {65, kResultInvalidData}, {5000, kResultInvalidData}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.run);
    Writer w(k32K);
    w.BeginEntry(false);
    w.Literal('a');
    for (std::uint32_t i = 0; i < c.run; ++i) w.LastRep();
    w.Literal('b');
    const std::vector<std::uint8_t> out = Decode(w, k32K);
    EXPECT_EQ(harness.result, c.want);
    if (c.want == kResultOk) {
      EXPECT_EQ(out, (std::vector<std::uint8_t>{'a', 'b'}));
    }
  }
}

TEST_P(Method7DecoderTest, DamagedStreamsEndAndStillFlush) {
  Writer w(k32K);
  w.BeginEntry(false);
  WriteText(w, 100000, 17);
  const std::vector<std::uint8_t> valid = w.Finish();
  const std::vector<std::uint8_t> expected = w.output;

  struct Case {
    const char* what;
    std::vector<std::uint8_t> packed;
    bool mustBeDetected;  // otherwise a wrong output (for the CRC) will do
  };
  std::vector<Case> cases;
  // Code 0xFFFFFFFF lies above every model's total from the first decision.
  cases.push_back({"all bits set", std::vector<std::uint8_t>(64, 0xFF), true});
  std::vector<std::uint8_t> truncated(valid.begin(), valid.begin() + valid.size() / 2);
  cases.push_back({"truncated", truncated, true});  // the packed data run out
  std::vector<std::uint8_t> flipped = valid;
  flipped[valid.size() / 3] ^= 0x10;
  cases.push_back({"flipped bit", flipped, false});
  std::mt19937 random(18);
  for (int i = 0; i < 16; ++i) {
    std::vector<std::uint8_t> noise(1 + random() % 3000);
    for (std::uint8_t& b : noise) b = static_cast<std::uint8_t>(random());
    cases.push_back({"noise", noise, false});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<std::uint8_t> out = harness.Decode(*decoder, c.packed, expected.size(), {0, 0, k32K});
    if (c.mustBeDetected) {
      EXPECT_EQ(harness.result, kResultInvalidData);
      EXPECT_FALSE(out.empty());  // what the failing step wrote is flushed
    } else {
      EXPECT_TRUE(harness.result == kResultInvalidData || out != expected);
    }
  }
}

// Unpacked sizes are unsigned 64-bit: a claim of 2^63 or more decodes like
// any other, up to where the packed data run out, and flushes what it made.
TEST_P(Method7DecoderTest, SizesFrom2To63OnAreDecoded) {
  for (const std::uint64_t claim : {1ull << 63, (1ull << 63) + 5, ~0ull}) {
    SCOPED_TRACE(claim);
    Writer w(k32K);
    w.BeginEntry(false);
    WriteText(w, 3000, 19);
    const std::vector<std::uint8_t> out = harness.Decode(*decoder, w.Finish(), claim, {0, 0, k32K});
    EXPECT_EQ(harness.result, kResultInvalidData);
    ASSERT_GE(out.size(), w.output.size());
    EXPECT_TRUE(std::equal(w.output.begin(), w.output.end(), out.begin()));
  }
}

TEST_P(Method7DecoderTest, DispatchedAsMethodSevenWithSolidFlagAndDictionary) {
  // Through the dispatcher: header flag 4 continues the decoder kept in its
  // slot, bits 8 to 11 give the dictionary (1 here: 64 KiB), and damaged data
  // come out as a CRC mismatch.
  DecoderSlots slots{};
  EntryContinuation continuation{};
  Writer w(k64K);
  const auto run = [&](const std::vector<std::uint8_t>& packed, std::size_t size, std::uint32_t crc,
                       std::uint32_t flags) {
    harness.BeginEntry(packed, size);
    const EntryCoding entry{20, 7, flags, packed.size(), size, crc, 0, 0};
    DecodeEntry(harness.context, slots, entry, continuation);
    return harness.Output();
  };
  const auto crcOf = [](const std::vector<std::uint8_t>& bytes) {
    return Crc32Update(0xFFFFFFFFu, bytes.data(), static_cast<std::uint32_t>(bytes.size()));
  };
  for (std::uint32_t entryIndex = 0; entryIndex < 2; ++entryIndex) {
    w.BeginEntry(entryIndex != 0);
    WriteText(w, 3000, 20 + entryIndex);
    w.Match(100, static_cast<std::uint32_t>(w.output.size()) + 50);  // into entry 1 once solid
    const std::vector<std::uint8_t> expected = w.output;
    const std::vector<std::uint8_t> packed = w.Finish();
    EXPECT_EQ(run(packed, expected.size(), crcOf(expected), 0x100u | (entryIndex != 0 ? 4u : 0u)), expected);
    EXPECT_EQ(harness.result, kResultOk);
  }
  run(std::vector<std::uint8_t>(64, 0xFF), 100, 0, 0x100u);
  EXPECT_EQ(harness.result, kResultCrcMismatch);
  DestroyDecoders(slots);
}

// The two forms of the step loop must agree bit for bit, also where the data
// are damaged: on a stream of every step kind (lengths up to the escape,
// distances of every size, a window that wraps many times) and on copies of it
// with flipped bits, cut short, or replaced by noise, each form gives the same
// output, result and step state.
TEST(Method7StepLoopsTest, SmallAndFastAgreeOnSoundAndDamagedStreams) {
  Writer w(k32K);
  w.BeginEntry(false);
  std::mt19937 random(41);
  WriteText(w, 2000, 42);
  while (w.output.size() < 300000) {
    const std::uint32_t pick = random() % 100;
    const std::uint32_t have = static_cast<std::uint32_t>(std::min<std::size_t>(w.output.size(), k32K));
    if (pick < 45) {
      w.Literal(static_cast<std::uint8_t>(pick < 35 ? 'a' + random() % 8 : random()));
    } else if (pick < 65) {
      // Now and then an escaped length (257 and more).
      const std::uint32_t longest = random() % 2 != 0 ? 8 : 300;
      const std::uint32_t length = random() % 50 == 0 ? 257 + random() % 16384 : 2 + random() % longest;
      w.Match(length, 1 + random() % (random() % 3 == 0 ? have : std::min(have, 64u)));
    } else if (pick < 85) {
      w.Rep(random() % 4, 2 + random() % 40);
    } else if (pick < 93) {
      w.RepeatedByte();
    } else {
      w.LastRep();
    }
  }
  const std::vector<std::uint8_t> expected = w.output;
  const std::vector<std::uint8_t> valid = w.Finish();

  std::vector<std::vector<std::uint8_t>> streams = {valid};
  for (int i = 0; i < 24; ++i) {
    std::vector<std::uint8_t> flipped = valid;
    flipped[random() % flipped.size()] ^= static_cast<std::uint8_t>(1u << (random() % 8));
    streams.push_back(flipped);
  }
  for (std::size_t cut : {valid.size() / 7, valid.size() / 2, valid.size() - 20}) {
    streams.emplace_back(valid.begin(), valid.begin() + static_cast<std::ptrdiff_t>(cut));
  }
  for (int i = 0; i < 8; ++i) {
    std::vector<std::uint8_t> noise(1 + random() % 20000);
    for (std::uint8_t& b : noise) b = static_cast<std::uint8_t>(random() % 4 == 0 ? 0 : random());
    streams.push_back(noise);
  }

  for (std::size_t i = 0; i < streams.size(); ++i) {
    SCOPED_TRACE(i);
    std::vector<std::uint8_t> out[2];
    ResultCode result[2];
    Method7Decoder::StepState state[2];
    for (int fast = 0; fast < 2; ++fast) {
      Method7Decoder::UseFastSteps(fast != 0);
      DecodeHarness harness;
      Method7Decoder decoder;
      ASSERT_EQ(decoder.Setup(harness.context), kResultOk);
      out[fast] = harness.Decode(decoder, streams[i], expected.size(), {0, 0, k32K});
      result[fast] = harness.result;
      state[fast] = decoder.State();
    }
    Method7Decoder::UseFastSteps(false);
    if (i == 0) {
      EXPECT_EQ(result[1], kResultOk);
      EXPECT_TRUE(out[1] == expected);
    }
    EXPECT_EQ(result[0], result[1]);
    EXPECT_TRUE(out[0] == out[1]);
    EXPECT_EQ(std::memcmp(&state[0], &state[1], sizeof state[0]), 0);
  }
}

}  // namespace
}  // namespace lbx
