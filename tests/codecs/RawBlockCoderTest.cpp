// The raw-block fast path against the general pieces it stands in for: the
// exact divisions against the divide instruction, the grouped byte model (both
// its SSE2 and its portable form) against plain frequency arrays, and whole raw
// blocks against the RangeDecoder and AdaptiveFrequencyModel on the same bits,
// valid and damaged, at bit offsets and across the bit reader's refill.
#include "codecs/lz/RawBlockCoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "BitWriter.h"
#include "MemorySource.h"
#include "RangeEncoder.h"
#include "codecs/AdaptiveFrequencyModel.h"
#include "codecs/RangeDecoder.h"
#include "codecs/ReciprocalDivision.h"

namespace lbx {
namespace {

using test::BitWriter;
using test::FrequencyModelWriter;
using test::MemorySource;
using test::RangeEncoder;

TEST(ExactDivisionTest, MatchesTheDivideInstruction) {
  std::minstd_rand random(7);
  std::vector<std::uint32_t> divisors = {2, 3, 7, 15, 255, 4097, 65535, 65536, 0x7FFFFFFFu, 0x80000001u, 0xFFFFFFFFu};
  for (std::uint32_t d = RawByteModel::kLeastTotal; d <= RawByteModel::kGreatestTotal; ++d) divisors.push_back(d);
  for (std::uint32_t d : divisors) {
    const std::uint64_t reciprocal = ReciprocalOf(d);
    // Around multiples of d (where a rounding fault would show) and at the ends.
    std::vector<std::uint32_t> numerators = {0, 1, d - 1, d, d + 1, 0xFFFFFFFFu, 0xFFFFFFFFu - d};
    const std::uint32_t top = 0xFFFFFFFFu / d;
    for (std::uint32_t q : {top, top - 1, top / 2, static_cast<std::uint32_t>(1 + random() % top)}) {
      const std::uint32_t multiple = q * d;
      numerators.insert(numerators.end(), {multiple - 1, multiple, multiple + 1});
    }
    for (int i = 0; i < 8; ++i) numerators.push_back(static_cast<std::uint32_t>(random()));
    for (std::uint32_t n : numerators) {
      ASSERT_EQ(DivideByReciprocal(n, reciprocal), n / d) << n << " / " << d;
      ASSERT_EQ(DivideThroughDouble(n, d), n / d) << n << " / " << d;
    }
  }
  EXPECT_EQ(DivideThroughDouble(0xFFFFFFFFu, 1), 0xFFFFFFFFu);
}

// The model as the format states it: a plain frequency array.
struct PlainByteModel {
  std::vector<std::uint32_t> frequencies = std::vector<std::uint32_t>(256, 8);
  std::uint32_t total = 2048;

  RawByteModel::Symbol Decode(std::uint32_t target) {
    std::uint32_t symbol = 0;
    std::uint32_t lowCount = 0;
    while (lowCount + frequencies[symbol] <= target) lowCount += frequencies[symbol++];
    const RawByteModel::Symbol found{symbol, lowCount, frequencies[symbol]};
    frequencies[symbol] += 8;
    total += 8;
    if (total > 4096) {
      total = 0;
      for (std::uint32_t& f : frequencies) total += f -= f / 2;
    }
    return found;
  }
};

TEST(RawByteModelTest, BothFormsFollowPlainFrequencies) {
  // Streams of targets that favour a few symbols (so frequencies grow apart
  // and many halvings happen), hit group edges, or spread evenly.
  struct Case {
    const char* name;
    std::uint32_t favourite;  // symbols a target mostly lands in: 0 for any
  };
  const Case cases[] = {{"spread", 0}, {"one symbol", 1}, {"a few", 5}, {"group edges", 32}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::minstd_rand random(11);
    PlainByteModel plain;
    RawByteModel fast;
    RawByteModel portable;
    fast.Reset();
    portable.Reset();
    for (int step = 0; step < 20000; ++step) {
      std::uint32_t target;
      if (c.favourite == 0) {
        target = random() % plain.total;
      } else {
        // A favoured symbol (a group's first or last for "group edges"), at
        // its first, last or any count.
        std::uint32_t symbol = random() % c.favourite;
        if (c.favourite == 32) symbol = (symbol / 2) * 16 + (symbol % 2) * 15;
        std::uint32_t low = 0;
        for (std::uint32_t s = 0; s < symbol; ++s) low += plain.frequencies[s];
        const std::uint32_t f = plain.frequencies[symbol];
        const std::uint32_t pick = random() % 3;
        target = low + (pick == 0 ? 0 : pick == 1 ? f - 1 : random() % f);
      }
      // The range decoder's view of the target: any unit the range allows
      // (range >= 2^16 and below 2^32), any offset inside the target's unit.
      const std::uint32_t widest = 0xFFFFFFFFu / plain.total;
      const std::uint32_t units[] = {65536 / plain.total, widest, 65535, 65536, 65537,
                                     static_cast<std::uint32_t>(16 + random() % (widest - 16))};
      const std::uint32_t unit = units[step % 6];
      const std::uint32_t offset = target * unit + static_cast<std::uint32_t>(random() % unit);
      const RawByteModel::Symbol expected = plain.Decode(target);
      const RawByteModel::Symbol a = fast.Decode(target, offset, unit);
      const RawByteModel::Symbol b = portable.DecodePortable(target);
      ASSERT_EQ(a.value, expected.value) << step;
      ASSERT_EQ(a.lowCount, expected.lowCount) << step;
      ASSERT_EQ(a.frequency, expected.frequency) << step;
      ASSERT_EQ(b.value, expected.value) << step;
      ASSERT_EQ(b.lowCount, expected.lowCount) << step;
      ASSERT_EQ(b.frequency, expected.frequency) << step;
      ASSERT_EQ(fast.Total(), plain.total) << step;
      ASSERT_EQ(portable.Total(), plain.total) << step;
    }
    std::uint32_t low = 0;
    for (std::uint32_t s = 0; s < 256; ++s) {
      EXPECT_EQ(fast.LowCount(s), low);
      EXPECT_EQ(fast.Frequency(s), plain.frequencies[s]);
      EXPECT_EQ(portable.LowCount(s), low);
      low += plain.frequencies[s];
    }
  }
}

// A raw block through the general range decoder and Fenwick-tree models, the
// way the format describes it.
bool ReferenceDecode(BitReader& bits, ResultCode& result, const RawBlockHeader& header, std::uint8_t* out) {
  RangeDecoder decoder;
  decoder.Attach(&bits, &result);
  AdaptiveFrequencyModel models[4];
  for (AdaptiveFrequencyModel& m : models) EXPECT_EQ(m.Setup(&result, &decoder, 256, 8, 4096), kResultOk);
  decoder.Init();
  const std::uint32_t n = header.modelChannels;
  const std::uint32_t whole = header.byteCount - header.byteCount % n;
  for (std::uint32_t i = 0; i < whole && result == kResultOk; i += n) {
    for (std::uint32_t k = 0; k < n; ++k) out[i + k] = static_cast<std::uint8_t>(models[k].DecodeSymbol());
  }
  if (result != kResultOk) return false;
  for (std::uint32_t i = whole; i < header.byteCount; ++i) out[i] = static_cast<std::uint8_t>(bits.ReadByte());
  static DeltaState deltas[4];
  if (header.sampleKind == 0) {
    for (DeltaState& d : deltas) d.ByteReset(header.deltaMode, DeltaState::kStartMask);
    for (std::uint32_t i = 0; i + header.deltaChannels <= header.byteCount; i += header.deltaChannels) {
      for (std::uint32_t j = 0; j < header.deltaChannels; ++j) out[i + j] = deltas[j].ByteStep4(out[i + j]);
    }
  } else {
    deltas[0].WordReset(header.deltaMode, DeltaState::kStartMask);
    for (std::uint32_t i = 0; i + 1 < header.byteCount; i += 2) {
      const std::uint16_t w = deltas[0].WordStep(static_cast<std::uint16_t>(out[i] | (out[i + 1] << 8)));
      out[i] = static_cast<std::uint8_t>(w);
      out[i + 1] = static_cast<std::uint8_t>(w >> 8);
    }
  }
  return result == kResultOk;
}

// Decodes the same stream both ways from bit `offset` and compares the bytes,
// the outcome and where the next field would start.
void ExpectSameAsReference(const std::vector<std::uint8_t>& stream, std::uint32_t offset, const RawBlockHeader& header) {
  MemorySource fastSource(stream);
  BitReader fastBits;
  fastBits.Attach(&fastSource);
  fastBits.Reset();
  ResultCode fastResult = kResultOk;
  RawBlockCoder coder;
  ASSERT_EQ(coder.Setup(&fastResult, &fastBits), kResultOk);
  MemorySource plainSource(stream);
  BitReader plainBits;
  plainBits.Attach(&plainSource);
  plainBits.Reset();
  ResultCode plainResult = kResultOk;
  for (std::uint32_t skipped = 0; skipped < offset; skipped += 16) {
    fastBits.Skip(std::min(16u, offset - skipped));
    plainBits.Skip(std::min(16u, offset - skipped));
  }

  std::vector<std::uint8_t> fast(header.byteCount + 1, 0xA5);
  std::vector<std::uint8_t> plain(header.byteCount + 1, 0xA5);
  const bool fastOk = coder.Decode(header, fast.data());
  const bool plainOk = ReferenceDecode(plainBits, plainResult, header, plain.data());
  ASSERT_EQ(fastOk, plainOk);
  ASSERT_EQ(fastResult, plainResult);
  EXPECT_EQ(fast[header.byteCount], 0xA5);  // nothing past the block
  if (plainOk) {
    EXPECT_EQ(fast, plain);
    EXPECT_EQ(fastBits.Peek(), plainBits.Peek());
    EXPECT_EQ(fastSource.Position(), plainSource.Position());
  }
}

struct Layout {
  const char* name;
  std::uint32_t sampleKind, deltaMode, deltaChannels, modelChannels, byteCount, offset;
};

const Layout kLayouts[] = {
    {"one channel, word aligned", 0, 0, 1, 1, 3000, 0},
    {"two channels, odd bit offset", 1, 0, 1, 2, 9001, 13},
    {"three channels with two plain bytes", 0, 2, 3, 3, 30002, 5},
    {"four channels across the refill", 0, 1, 4, 4, 32767, 8 * 16000 + 3},
    {"sixteen-bit, ends right at the refill", 1, 1, 1, 2, 20000, 8 * 16300},
    {"empty block", 0, 0, 1, 4, 0, 7},
    {"fewer bytes than channels", 0, 0, 1, 4, 3, 1},
};

TEST(RawBlockCoderTest, AgreesWithTheGeneralModelsOnValidStreams) {
  for (const Layout& layout : kLayouts) {
    SCOPED_TRACE(layout.name);
    // Bytes from a skewed source: a few values common, the rest rare, so that
    // the models halve often and code both narrow and wide symbols.
    std::minstd_rand random(layout.byteCount);
    std::vector<std::uint8_t> residuals(layout.byteCount);
    for (std::uint8_t& b : residuals) {
      const std::uint32_t r = random() % 100;
      b = static_cast<std::uint8_t>(r < 60 ? random() % 4 : r < 90 ? 128 + random() % 16 : random());
    }
    BitWriter bits;
    for (std::uint32_t put = 0; put < layout.offset; put += 32) bits.Put(0, std::min(32u, layout.offset - put));
    RangeEncoder encoder;
    std::vector<FrequencyModelWriter> models(4, FrequencyModelWriter(256, 8, 4096));
    const std::uint32_t whole = layout.byteCount - layout.byteCount % layout.modelChannels;
    for (std::uint32_t i = 0; i < whole; ++i) models[i % layout.modelChannels].Encode(encoder, residuals[i]);
    encoder.Finish();
    encoder.WriteTo(bits);
    for (std::uint32_t i = whole; i < layout.byteCount; ++i) bits.PutByte(residuals[i]);
    bits.Put(0x2D5, 10);  // the next field
    const RawBlockHeader header{layout.sampleKind, static_cast<std::int32_t>(layout.deltaMode), layout.deltaChannels,
                                layout.modelChannels, layout.byteCount};
    ExpectSameAsReference(bits.Bytes(), layout.offset, header);
  }
}

TEST(RawBlockCoderTest, AgreesWithTheGeneralModelsOnDamagedStreams) {
  // Random bytes where the coded run should be: some decode to something (and
  // must decode to the same), most end in 28080 at the same point.
  std::minstd_rand random(3);
  for (int trial = 0; trial < 300; ++trial) {
    std::vector<std::uint8_t> stream(40000);
    const std::uint32_t kind = random() % 3;
    for (std::uint8_t& b : stream) {
      b = static_cast<std::uint8_t>(kind == 0 ? random() : kind == 1 ? (random() % 8 == 0 ? 0xFF : 0) : random() % 2);
    }
    auto below = [&](std::uint32_t n) { return static_cast<std::uint32_t>(random() % n); };
    const RawBlockHeader header{below(2), static_cast<std::int32_t>(below(8)), 1 + below(4), 1 + below(4), below(32768)};
    SCOPED_TRACE(trial);
    ExpectSameAsReference(stream, below(64), header);
  }
}

}  // namespace
}  // namespace lbx
