// The method-5 sound decoder: the predictors against hand-worked values, every
// frame and residual form and both sample widths through streams built by the
// test encoder, raw parts, output chunks and progress, reuse of the decoder
// object from file to file, and the damaged streams that must end in 28080.
#include "codecs/audio/Method5Decoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <vector>

#include "AudioStreamWriter.h"
#include "DecodeHarness.h"
#include "SampleStreams.h"
#include "codecs/Dispatch.h"
#include "crypto/Crc32.h"

namespace lbx {
namespace {

using test::AudioStreamWriter;
using test::ChannelCoding;
using test::Fixed;
using test::Lpc;
using test::Wave;
using test::Wave8;
using Samples = std::vector<std::int32_t>;
using Bytes = std::vector<std::uint8_t>;

// Starts from an all-ones register and returns what Crc32Update gives, with no final inversion
// here, because the tests compare it with harness.record.crcRegister and also pass it to the
// dispatcher as an entry's CRC.
std::uint32_t RawCrc(const Bytes& bytes) {
  return Crc32Update(0xFFFFFFFFu, bytes.data(), static_cast<std::uint32_t>(bytes.size()));
}

// The standard fixes the output sequence of mt19937 for a given seed, so the same seed yields the
// same bytes on each run and a failing stream can be reproduced.
Bytes Noise(std::size_t n, std::uint32_t seed) {
  std::mt19937 random(seed);
  Bytes b(n);
  for (std::uint8_t& v : b) v = static_cast<std::uint8_t>(random());
  return b;
}

// GoogleTest builds a new fixture for each TEST_F, but the cases inside one test share its
// decoder. Their order therefore matters: a later case runs on whatever buffers and state the
// earlier ones left, which is itself part of what the tests exercise.
struct Method5DecoderTest : ::testing::Test {
  void SetUp() override {
    decoder = std::make_unique<Method5Decoder>();
    // A fatal failure in SetUp keeps the test body from running, so no test goes on with a decoder
    // that was not set up.
    ASSERT_EQ(decoder->Setup(harness.context), kResultOk);
  }

  // Returns only the output bytes. The outcome has to be read from harness.result and
  // harness.record, before the next decode through the same harness replaces it.
  Bytes Decode(const AudioStreamWriter& writer) {
    return harness.Decode(*decoder, writer.Bytes(), writer.output.size(), {});
  }

  // The full check of a good stream: result code, size, bytes and CRC register. The CRC is taken
  // over writer.CrcInput() and not over the output, since the header counts as well. The ASSERT
  // leaves only this helper, so a caller's loop still goes on to its next case.
  void ExpectDecodes(const AudioStreamWriter& writer) {
    const Bytes out = Decode(writer);
    EXPECT_EQ(harness.result, kResultOk);
    ASSERT_EQ(out.size(), writer.output.size());
    // Compared inside EXPECT_TRUE so that a mismatch does not print two vectors of many thousand
    // bytes.
    EXPECT_TRUE(out == writer.output);
    EXPECT_EQ(harness.record.crcRegister, RawCrc(writer.CrcInput()));
  }

  // Declared before the decoder and so destroyed after it: the decoder was set up with this
  // harness's context.
  test::DecodeHarness harness;
  std::unique_ptr<Method5Decoder> decoder;
};

// ---------------------------------------------------------------------------
// Predictors worked by hand.

TEST(ChannelFrameTest, ReconstructsHandWorkedFrames) {
  struct Case {
    const char* what;
    ChannelCoding coding;
    Samples residuals;
    Samples expected;
  };
  // Fixed orders predict from a history of zeros: order 2 turns 1, 1, 1 into 1, then 2*1 - 0 + 1 =
  // 3, then 2*3 - 1 + 1 = 6. An LPC frame instead takes its first "order" samples straight from
  // the residuals, so order 8 over three samples predicts nothing and only the post-filter acts:
  // 4, 4 + 3, 4 + 3. That filter reads the previous value before filtering: in "lpc order 1" the
  // last sample is 6 + (3*5 >> 2) = 9, where the filtered 8 would have given 12.
  const Case cases[] = {
      {"order 0", Fixed(0), {5, -3, 7}, {5, -3, 7}},
      {"order 1", Fixed(1), {1, 2, 3}, {1, 3, 6}},
      {"order 2", Fixed(2), {1, 1, 1}, {1, 3, 6}},
      {"order 3", Fixed(3), {1, 0, 0, 0}, {1, 3, 6, 10}},
      // Equal costs take order 2; after two samples order 1 is strictly best.
      {"adaptive orders", Fixed(4), {5, -5, 1, 0}, {5, 5, 6, 6}},
      // s = 4, 5, 6 before the post-filter adds (3 * previous) >> 2.
      {"lpc order 1", Lpc({1}, 0, false), {4, 1, 1}, {4, 8, 9}},
      // Pre-filter: residuals 4, 4, -1; then s2 = ((2*4 - 4) >> 1) - 1.
      {"lpc pre-filter", Lpc({2, -1}, 1, true), {4, 2, -2}, {4, 7, 4}},
      // Arithmetic shifts of negative values: -3 >> 2 = -1 and (3 * -4) >> 2 = -3.
      {"lpc negative", Lpc({-3}, 2, false), {1, 0}, {1, -1}},
      {"lpc negative post-filter", Lpc({0}, 0, false), {-4, 0}, {-4, -3}},
      {"order above the frame", Lpc({1, 1, 1, 1, 1, 1, 1, 1}, 0, false), {4, 4, 4}, {4, 7, 7}},
  };
  // One frame object serves all cases and is not cleared between them. Coefficients past the
  // current order and residuals past the current length may be left from an earlier case and must
  // not affect the result.
  auto frame = std::make_unique<ChannelFrame>();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    frame->lpc = c.coding.lpc ? 1 : 0;
    frame->fixedPredictor = c.coding.fixedPredictor;
    frame->order = static_cast<std::uint32_t>(c.coding.coefficients.size());
    for (std::size_t j = 0; j < c.coding.coefficients.size(); ++j) frame->coefficients[j] = c.coding.coefficients[j];
    frame->shift = c.coding.shift;
    frame->preFilter = c.coding.preFilter ? 1 : 0;
    for (std::size_t i = 0; i < c.residuals.size(); ++i) frame->residuals[i] = c.residuals[i];
    frame->Reconstruct(static_cast<std::uint32_t>(c.residuals.size()));
    EXPECT_EQ(Samples(frame->samples, frame->samples + c.expected.size()), c.expected);
  }
}

TEST(BytePredictorTest, PredictsWithTheFormatsSigns) {
  struct Case {
    std::uint32_t mode;
    std::uint8_t x1, x2, x3, x4;
    std::uint32_t u;
    std::uint8_t out;
  };
  // The sum of prediction and residual is cut to eight bits: 200 + 100 = 300 becomes 44, and a
  // prediction of -24 becomes 232. Mode 4 is the one with a shift, and it has to be arithmetic
  // because the sum before it can be negative.
  const Case cases[] = {
      {0, 9, 9, 9, 9, 77, 77},
      {1, 200, 0, 0, 0, 100, 44},    // wraps modulo 256
      {2, 10, 3, 0, 0, 0, 23},       // 2*x1 + x2, not 2*x1 - x2
      {3, 10, 3, 1, 0, 0, 38},       // 3*x1 + 3*x2 - x3
      {4, 10, 30, 2, 0, 0, 232},     // (40 - 90 + 2) >> 1 = -24
      {4, 10, 3, 1, 0, 1, 17},       // (40 - 9 + 1) >> 1 = 16, plus the residual
      {5, 1, 2, 3, 4, 0, 8},         // 4*x1 + 6*x2 - 4*x3 + x4
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    BytePredictor p;
    p.Reset();
    p.predictorMode = c.mode;
    p.x1 = c.x1;
    p.x2 = c.x2;
    p.x3 = c.x3;
    p.x4 = c.x4;
    const std::uint8_t expected = c.out;
    // Predict also advances the history, so it is called once per case and the checks below see
    // its effect: the new output moves into x1, the old x1 into x2 and the old x3 into x4.
    EXPECT_EQ(p.Predict(c.u), expected);
    EXPECT_EQ(p.x1, expected);
    EXPECT_EQ(p.x2, c.x1);
    EXPECT_EQ(p.x4, c.x3);
  }
}

TEST(BytePredictorTest, SwitchesAfter576SamplesToTheFewestDistinctResiduals) {
  // A ramp under mode 0: distance 1 always leaves the residual 1, so mode 1
  // wins the choice made at sample 577 (from samples 1 to 576).
  BytePredictor p;
  p.Reset();
  // Under mode 0 the output equals the input, so the decoded samples are the ramp itself, modulo
  // 256. The step from 255 to 0 still leaves a residual of 1 for mode 1, which therefore sees a
  // single distinct value.
  for (std::uint32_t i = 1; i <= 576; ++i) p.Predict(i & 0xFF);
  EXPECT_EQ(p.predictorMode, 0u);
  // This call is still predicted with mode 0 and outputs 65; the new mode applies from the next
  // call on. Hence the last check of this test expects 65 + 1 = 66, which is 578 modulo 256.
  p.Predict(577 & 0xFF);
  EXPECT_EQ(p.predictorMode, 1u);
  // The count starts again at the switch, and sample 577 is already the first of the new run.
  EXPECT_EQ(p.recorded, 1u);
  EXPECT_EQ(p.Predict(1), static_cast<std::uint8_t>(578));  // x1 + 1
}

// ---------------------------------------------------------------------------
// 16-bit frames.

TEST_F(Method5DecoderTest, FixedPredictorsAndRiceCodes) {
  struct Case {
    const char* what;
    ChannelCoding coding;
  };
  const Case cases[] = {
      {"order 0, k 15", Fixed(0, 15)}, {"order 1, k 0", Fixed(1, 0)},  {"order 2, k 3", Fixed(2, 3)},
      {"order 3, k 9", Fixed(3, 9)},   {"adaptive order", Fixed(4, 7)}, {"order 1 adaptive Rice", Fixed(1, 0, true)},
      {"order 4 adaptive Rice", Fixed(4, 0, true)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AudioStreamWriter writer;
    const std::uint32_t n = c.coding.riceK == 0 && !c.coding.adaptiveRice ? 300 : 1000;  // unary-heavy code kept short
    // The arguments are leading bytes, trailing bytes, sample bytes, channels and bits per sample.
    // They must agree with the Raw and Frame calls that follow: here 3 bytes before, 2 behind and
    // 2 * n for one channel of 16-bit samples.
    writer.Header(3, 2, 2 * n, 1, 16);
    writer.Raw({1, 2, 3});
    // With a fixed k of 0 the code length grows with the residual itself, so the wave is kept to a
    // small amplitude as well as a short length.
    Samples s = Wave(n, 1, c.coding.riceK == 0 && !c.coding.adaptiveRice ? 40 : 12000);
    writer.Frame({c.coding}, {s});
    writer.Raw({4, 5});
    ExpectDecodes(writer);
  }
}

TEST_F(Method5DecoderTest, LongCodesAtEveryPositionAroundTheRefillPoint) {
  // Clicks of growing size in silence, coded with k 0: unary runs of
  // hundreds to thousands of bits, interleaved with two-bit zeros, so that
  // codes of every length start and end on both sides of each 16352-byte
  // refill of the bit reader, with either Rice code.
  for (const bool adaptive : {false, true}) {
    SCOPED_TRACE(adaptive ? "adaptive" : "fixed");
    Samples clicks(4608, 0);
    // The step varies from 7 to 29, so the clicks do not settle into a fixed distance and their
    // codes begin at changing bit positions.
    for (std::uint32_t i = 0; i < clicks.size(); i += 7 + i % 23) {
      clicks[i] = static_cast<std::int32_t>((i * 37) % 2000) - 1000;
    }
    // Codes of 38 to 59 bits: those the decoder takes whole from one load,
    // and the first few too long for it.
    Samples medium(4608, 0);
    // Long values sit at odd indexes and zeros at even ones, so a long and a short code alternate.
    // At index 1 the value is 36 + 13 = 49.
    for (std::uint32_t i = 1; i < medium.size(); i += 2) medium[i] = 36 + static_cast<std::int32_t>((i * 13) % 22);
    AudioStreamWriter writer;
    writer.Header(1, 1, 2 * 6 * 4608, 1, 16);
    writer.Raw({7});
    // The final false leaves the length out of the frame, which is possible only because each
    // frame has exactly 4608 samples. Alternating the two patterns shifts the bit position at
    // which the next one starts.
    for (int frame = 0; frame < 6; ++frame) writer.Frame({Fixed(0, 0, adaptive)}, {frame % 2 == 0 ? clicks : medium}, 0, false);
    writer.Raw({9});
    ExpectDecodes(writer);
  }
}

TEST_F(Method5DecoderTest, AdaptiveRiceParameterClimbsToItsLastStateAndStays) {
  // Magnitudes that double every second value carry the state from 10 up to
  // 27; state 27 (threshold 2^31, the smallest signed value) is never left,
  // so the zeros that follow still carry 26 remainder bits each.
  Samples r;
  // Each power of two appears twice, from 2^10 on. The exponent stops at 30, reached at i = 40,
  // because 2^31 does not fit a positive int32; the negative extreme follows as INT32_MIN.
  for (std::uint32_t i = 0; i < 50; ++i) r.push_back(static_cast<std::int32_t>(1u << std::min(10u + i / 2, 30u)));
  r.push_back(INT32_MIN);
  for (int i = 0; i < 40; ++i) r.push_back(i % 2 == 0 ? 0 : -1);
  // Order 0 predicts zero, so the values in r are coded as they stand and the test controls each
  // magnitude that the adaptive code sees.
  ChannelCoding c = Fixed(0, 0, true);
  AudioStreamWriter writer;
  writer.Header(0, 1, static_cast<std::uint32_t>(2 * r.size()), 1, 16);
  writer.Frame({c}, {r});
  writer.Raw({0x99});
  // Checks the encoder's own state first: if the stream did not reach state 27, a successful
  // decode below would prove nothing about it.
  EXPECT_EQ(writer.lastRiceState, 27u);
  ExpectDecodes(writer);
}

TEST_F(Method5DecoderTest, LinearPredictors) {
  struct Case {
    const char* what;
    ChannelCoding coding;
    std::uint32_t n;
  };
  // Only the first and the last of the 32 coefficients are nonzero, so a predictor that drops or
  // misplaces the oldest sample gives a different result.
  std::vector<std::int32_t> order32(32, 0);
  order32[0] = 3;
  order32[31] = -1;
  ChannelCoding wide = Lpc({2, -1}, 0, false, false);
  // The width in the stream counts the sign bit too: 33 is one sign bit plus 32 magnitude bits,
  // and the 2 used for the narrow case leaves one magnitude bit. These are the smallest and
  // largest widths accepted; the damaged-stream test rejects 1 and 34.
  wide.coefficientBits = 33;  // magnitudes of 32 bits
  ChannelCoding narrow = Lpc({1, -1, 1}, 0, true, false);
  narrow.coefficientBits = 2;  // magnitudes of one bit
  const Case cases[] = {
      {"order 1", Lpc({1}, 0, false), 700},
      {"order 2 with shift", Lpc({7, -3}, 2, false), 700},
      {"order 8 pre-filtered", Lpc({900, -300, 100, -50, 20, -10, 5, -2}, 9, true), 900},
      {"order 32", Lpc(order32, 1, true), 600},
      {"shift 15", Lpc({65536, -32768}, 15, false), 500},
      {"32-bit coefficient magnitudes", wide, 400},
      {"1-bit coefficient magnitudes", narrow, 400},
      {"order above the frame length", Lpc({1, 2, 3, 4, 5}, 3, true), 3},
      {"huge coefficient, wrapping sums", Lpc({INT32_MIN + 1, 123456789}, 4, false), 300},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AudioStreamWriter writer;
    writer.Header(0, 0, 2 * c.n, 1, 16);
    writer.Frame({c.coding}, {Wave(c.n, 2)});
    ExpectDecodes(writer);
  }
}

TEST_F(Method5DecoderTest, FramesChannelsAndStereoModes) {
  struct Case {
    const char* what;
    std::uint32_t channels;
    std::uint32_t flags;
    std::function<void(AudioStreamWriter&, std::uint32_t, std::uint32_t)> frame;  // (writer, n, seed)
  };
  // Builds a frame writer that mixes codings over the channels: even channels use fixed predictors
  // of varying order, odd ones LPC. The inner lambda must capture by value, because the outer
  // parameters are gone by the time it is called.
  auto plain = [](std::uint32_t channels, std::uint32_t stereoBits) {
    return [channels, stereoBits](AudioStreamWriter& w, std::uint32_t n, std::uint32_t seed) {
      std::vector<ChannelCoding> codings;
      std::vector<Samples> samples;
      for (std::uint32_t ch = 0; ch < channels; ++ch) {
        codings.push_back(ch % 2 == 0 ? Fixed(ch % 5, 8, ch % 3 == 0) : Lpc({2, -1}, 0, ch % 4 == 1));
        samples.push_back(Wave(n, seed + ch));
      }
      // The length is written only when it differs from a full frame of 4608 samples.
      w.Frame(codings, samples, stereoBits, n != 4608);
    };
  };
  auto stereo = [](std::uint32_t mode) {
    return [mode](AudioStreamWriter& w, std::uint32_t n, std::uint32_t seed) {
      Samples left = Wave(n, seed);
      Samples right = Wave(n, seed + 1, 9000);
      // Both extremes go to the same index, so the side value there is 32767 + 32768 = 65535,
      // which needs 17 bits with its sign. Storing side values in 16 bits would break this sample.
      right[n / 2] = -32768;  // extremes: side values of 17 bits
      left[n / 2] = 32767;
      w.StereoFrame(Fixed(2, 9, true), Lpc({1}, 0, true), left, right, mode, n != 4608);
    };
  };
  const Case cases[] = {
      {"mono", 1, 0, plain(1, 0)},
      {"three channels ignore the stereo bits", 3, 0, plain(3, 3)},
      {"five channels grow the buffer", 5, 0, plain(5, 1)},
      {"two independent channels ignore the stereo bits", 2, 1, plain(2, 3)},
      {"left and right", 2, 0, stereo(0)},
      {"left and side", 2, 0, stereo(1)},
      {"side and right", 2, 0, stereo(2)},
      {"mid and side", 2, 0, stereo(3)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Two full frames without a length, then a short last one with it.
    const std::uint32_t lengths[] = {4608, 4608, 1001};
    AudioStreamWriter writer;
    // Sample bytes cover all three frames over all channels: for stereo, 2 * 2 * 10217 = 40868. If
    // this disagreed with the frames written below, the decoder would stop early or read the trail
    // as another frame.
    writer.Header(44, 3, 2 * c.channels * (4608 + 4608 + 1001), c.channels, 16, c.flags);
    writer.Raw(Noise(44, 5));
    std::uint32_t seed = 10;
    for (std::uint32_t n : lengths) c.frame(writer, n, seed++);
    writer.Raw({7, 8, 9});
    ExpectDecodes(writer);
  }
}

TEST_F(Method5DecoderTest, EmptySampleDataAndRawPartsAtAnyBitPosition) {
  struct Case {
    const char* what;
    std::uint32_t bitsPerSample;
    std::uint32_t lead;
    std::uint32_t samples;
    std::uint32_t trail;
  };
  const Case cases[] = {
      {"16-bit without samples: trail right after lead", 16, 5, 0, 7},
      {"8-bit without samples: the range decoder's 4 bytes come first", 8, 5, 0, 7},
      {"lead of several pieces, crossing buffer refills", 16, 2 * 36864 + 17, 6, 40000},
      {"8-bit trail after the range-coded run", 8, 1, 999, 36865},
      {"16-bit trail at an odd bit position", 16, 0, 2 * 7, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AudioStreamWriter writer;
    writer.Header(c.lead, c.trail, c.samples, 1, c.bitsPerSample);
    writer.Raw(Noise(c.lead, 1));
    // The two widths differ when there are no samples. The 8-bit writer is called even then, since
    // the range decoder's opening bytes are in the stream regardless, while 16-bit data without
    // samples has no frame at all.
    if (c.bitsPerSample == 8) {
      writer.Bytes8(Wave8(c.samples, 1), 1);
    } else if (c.samples != 0) {
      writer.Frame({Fixed(1, 2)}, {Wave(c.samples / 2, 3, 300)});
    }
    writer.Raw(Noise(c.trail, 2));
    ExpectDecodes(writer);
    // The output does hold the leading and trailing bytes; only this counter leaves them out. With
    // a lead of 5, no samples and a trail of 7, twelve bytes come out and the count is 0.
    EXPECT_EQ(harness.record.producedBytes, c.samples);  // raw bytes are not counted
  }
}

TEST_F(Method5DecoderTest, PredictorsFiveToSevenKeepThePreviousSamples) {
  const Samples first = Wave(500, 4);
  ChannelCoding keep = Fixed(5);
  // The residuals are still in the stream and have to be consumed, or the next frame would start
  // at the wrong bit. A value of 3 would change the output if it were added.
  keep.residuals = Samples(500, 3);  // read, then ignored
  ChannelCoding keep7 = Fixed(7);
  keep7.residuals = Samples(500, -1);
  AudioStreamWriter writer;
  writer.Header(0, 0, 3 * 2 * 500, 1, 16);
  writer.Frame({Fixed(2)}, {first});
  // The expected samples are those of the first frame again, because a keeping predictor repeats
  // what the channel already holds.
  writer.Frame({keep}, {first});
  writer.Frame({keep7}, {first});
  ExpectDecodes(writer);
}

// ---------------------------------------------------------------------------
// 8-bit samples.

TEST_F(Method5DecoderTest, EightBitChannels) {
  struct Case {
    const char* what;
    std::uint32_t channels;
    std::uint32_t samples;
  };
  // Each case needs more than 578 samples per channel to reach the switch. The shortest, 1201
  // bytes in stereo, gives 600 to each channel and leaves one byte over.
  const Case cases[] = {
      {"mono, several predictor choices", 1, 5000},
      {"stereo with chained contexts", 2, 6000},
      {"stereo, odd length: the last byte is not decoded", 2, 1201},
      {"three channels", 3, 3 * 1500},
      {"five channels grow the buffer", 5, 5 * 1200},
      {"mono beyond one output buffer", 1, 40000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AudioStreamWriter writer;
    writer.Header(2, 2, c.samples, c.channels, 8);
    writer.Raw({0x52, 0x49});
    writer.Bytes8(Wave8(c.samples, c.channels), c.channels);
    writer.Raw({0x46, 0x46});
    // The streams must exercise the predictor switch: the first 577 samples of
    // a channel use mode 0, and later choices differ from it.
    ASSERT_GT(writer.modesUsed[0].size(), 578u);
    EXPECT_EQ(writer.modesUsed[0][576], 0u);
    EXPECT_NE(writer.modesUsed[0][577], 0u);
    ExpectDecodes(writer);
  }
}

// ---------------------------------------------------------------------------
// Output chunks, progress and reuse.

TEST_F(Method5DecoderTest, OutputLeavesInBufferSizedChunksWithOneReportEach) {
  struct Case {
    const char* what;
    std::uint32_t channels;
    std::uint32_t bitsPerSample;
    std::uint32_t frames;  // of 4608 samples per channel (16-bit) or bytes of samples / 4608 (8-bit)
    std::vector<std::uint32_t> chunks;
  };
  // The chunks add up to the sample bytes alone: 5 * 4608 * 2 = 46080 = 36864 + 9216 for 16-bit
  // mono, and 9 * 4608 = 41472 = 36864 + 4608 for 8-bit mono. The raw bytes before and behind the
  // samples produce no report.
  const Case cases[] = {
      // 18432 values fit four mono frames; the fifth flushes them.
      {"16-bit mono", 1, 16, 5, {36864, 9216}},
      // Five channels: a buffer of 5 * 4608 values, one frame at a time.
      {"16-bit five channels", 5, 16, 3, {46080, 46080, 46080}},
      {"8-bit mono", 1, 8, 9, {36864, 4608}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh decoder: a buffer grown by an earlier file would change the chunks.
    decoder = std::make_unique<Method5Decoder>();
    ASSERT_EQ(decoder->Setup(harness.context), kResultOk);
    AudioStreamWriter writer;
    const std::uint32_t sampleBytes = c.frames * 4608 * c.channels * (c.bitsPerSample / 8);
    writer.Header(100, 50, sampleBytes, c.channels, c.bitsPerSample);
    writer.Raw(Noise(100, 1));
    if (c.bitsPerSample == 8) {
      writer.Bytes8(Wave8(sampleBytes, 1), c.channels);
    } else {
      for (std::uint32_t f = 0; f < c.frames; ++f) {
        std::vector<ChannelCoding> codings(c.channels, Fixed(1, 5));
        std::vector<Samples> samples;
        for (std::uint32_t ch = 0; ch < c.channels; ++ch) samples.push_back(Wave(4608, f + ch, 500));
        writer.Frame(codings, samples, 0, false);
      }
    }
    writer.Raw(Noise(50, 2));
    ExpectDecodes(writer);
    std::vector<std::uint32_t> chunks;
    std::uint64_t produced = 0;
    for (const auto& report : harness.progress) {
      chunks.push_back(report.chunk);
      produced += report.chunk;
      // The percentage counts sample bytes against the whole output, raw parts included, and
      // rounds down. For 16-bit mono the output is 46080 + 150 = 46230 bytes, so the reports say
      // 79 and then 99, not 100.
      EXPECT_EQ(report.percent, produced * 100 / writer.output.size());
    }
    EXPECT_EQ(chunks, c.chunks);
  }
}

TEST_F(Method5DecoderTest, CancelStopsAfterTheReportAndSkipsTheTrail) {
  AudioStreamWriter writer;
  writer.Header(10, 10, 8 * 4608 * 2, 1, 16);
  writer.Raw(Noise(10, 1));
  for (int f = 0; f < 8; ++f) writer.Frame({Fixed(1, 5)}, {Wave(4608, f, 500)}, 0, false);
  writer.Raw(Noise(10, 2));
  // A reply of 0 to a progress report asks the decoder to stop.
  harness.progressReply = 0;
  const Bytes out = Decode(writer);
  EXPECT_EQ(harness.result, kResultCancelled);
  // Four frames leave at the fifth; the fifth is still flushed at the end.
  ASSERT_EQ(out.size(), 10u + 5 * 4608 * 2);
  EXPECT_TRUE(std::equal(out.begin(), out.end(), writer.output.begin()));
}

TEST_F(Method5DecoderTest, DecoderObjectIsReusedWithoutCarryingState) {
  AudioStreamWriter bytes5;  // 8-bit, five channels: grows the capacity to 5 * 4608 units of one byte
  bytes5.Header(0, 4, 5 * 1000, 5, 8);
  bytes5.Bytes8(Wave8(5000, 3), 5);
  bytes5.Raw({1, 2, 3, 4});
  AudioStreamWriter frames5;  // then 16-bit with as many channels needs two bytes per unit
  frames5.Header(1, 0, 2 * 5 * 4608 * 2, 5, 16);
  frames5.Raw({9});
  for (int f = 0; f < 2; ++f) {
    std::vector<Samples> samples;
    for (int ch = 0; ch < 5; ++ch) samples.push_back(Wave(4608, f * 5 + ch));
    frames5.Frame(std::vector<ChannelCoding>(5, Fixed(4, 9, true)), samples, 0, false);
  }
  AudioStreamWriter stereo8;
  stereo8.Header(0, 0, 2000, 2, 8);
  stereo8.Bytes8(Wave8(2000, 9), 2);
  // Going round twice also covers the steps from stereo back to five channels, so both growing and
  // already grown buffers are met at either sample width.
  for (const AudioStreamWriter* w : {&bytes5, &frames5, &stereo8, &bytes5, &frames5, &stereo8}) {
    ExpectDecodes(*w);
    // Capacity counts units, not bytes. The 5 * 4608 = 23040 units set by the 8-bit file need
    // 46080 bytes once samples are 16-bit, so a buffer judged by its unit count alone would be
    // overrun.
    EXPECT_GE(decoder->BufferBytes(), decoder->Capacity() * (decoder->Header().bitsPerSample / 8));
  }
}

// ---------------------------------------------------------------------------
// Damaged streams.

TEST_F(Method5DecoderTest, DamagedStreamsEndWithInvalidData) {
  struct Case {
    const char* what;
    std::function<void(AudioStreamWriter&)> build;
    ResultCode expected;
  };
  // Writes the start of a frame by hand: one bit saying that a length follows, two stereo bits,
  // then the 13-bit length. The writer's Frame is bypassed so that invalid lengths can be put in.
  auto frameStart = [](AudioStreamWriter& w, std::uint32_t length) {
    w.bits.Put(1, 1);
    w.bits.Put(0, 2);
    w.bits.Put(length, 13);
  };
  // Returns a builder for one coefficient width. The 20 sample bytes hold exactly the ten samples
  // of the frame, so the width is the only thing to reject. The width is captured by value,
  // because the parameter ends with this call; frameStart lives as long as the table.
  auto lpcWidth = [&frameStart](std::uint32_t width) {
    return [&frameStart, width](AudioStreamWriter& w) {
      w.Header(0, 0, 20, 1, 16);
      frameStart(w, 10);
      w.bits.Put(1, 1);      // lpc
      w.bits.Put(0, 5);      // order 1
      w.bits.Put(width, 6);
      w.bits.Put(0xFFFFFFFFu, 32);
    };
  };
  const Case cases[] = {
      {"33 channels", [](AudioStreamWriter& w) { w.Header(0, 0, 66, 33, 16); }, kResultInvalidData},
      {"16-bit without channels", [](AudioStreamWriter& w) { w.Header(0, 0, 4, 0, 16); }, kResultInvalidData},
      {"8-bit without channels", [](AudioStreamWriter& w) { w.Header(0, 0, 4, 0, 8); }, kResultInvalidData},
      {"12 bits per sample", [](AudioStreamWriter& w) { w.Header(0, 0, 4, 1, 12); }, kResultUnknownMethod},
      {"0 bits per sample", [](AudioStreamWriter& w) { w.Header(0, 0, 0, 1, 0); }, kResultUnknownMethod},
      {"16-bit stereo, sample bytes not a multiple of 4", [](AudioStreamWriter& w) { w.Header(0, 0, 6, 2, 16); },
       kResultInvalidData},
      {"8-bit, sample bytes not a multiple of 3", [](AudioStreamWriter& w) { w.Header(0, 0, 10, 3, 8); },
       kResultInvalidData},
      {"frame length 0", [&](AudioStreamWriter& w) { w.Header(0, 0, 20, 1, 16); frameStart(w, 0); },
       kResultInvalidData},
      {"frame length 5000", [&](AudioStreamWriter& w) { w.Header(0, 0, 20000, 1, 16); frameStart(w, 5000); },
       kResultInvalidData},
      {"frame beyond the sample data", [&](AudioStreamWriter& w) { w.Header(0, 0, 20, 1, 16); frameStart(w, 11); },
       kResultInvalidData},
      {"full frame beyond the sample data",
       [](AudioStreamWriter& w) {
         // One sample short of a full frame: the three zero bits announce 4608 samples where the
         // header leaves room for 4607.
         w.Header(0, 0, 2 * 4607, 1, 16);
         w.bits.Put(0, 3);
       },
       kResultInvalidData},
      {"coefficient width 0", lpcWidth(0), kResultInvalidData},
      {"coefficient width 1", lpcWidth(1), kResultInvalidData},
      {"coefficient width 34", lpcWidth(34), kResultInvalidData},
      {"unary run that never ends",
       [&](AudioStreamWriter& w) {
         w.Header(0, 0, 20, 1, 16);
         frameStart(w, 10);
         w.bits.Put(0, 1 + 3 + 1);  // fixed predictor 0, fixed Rice
         w.bits.Put(15, 4);
         // Writes 4375 words, which is 17500 bytes of zeros. That is more than one 16352-byte
         // refill, so the run is still open when the reader fetches new data.
         for (int i = 0; i < 140000 / 32; ++i) w.bits.Put(0, 32);
       },
       kResultInvalidData},
      {"8-bit model target outside its total",
       [](AudioStreamWriter& w) {
         w.Header(0, 0, 100, 1, 8);
         w.bits.Put(0xFFFFFFFFu, 32);
       },
       kResultInvalidData},
  };
  AudioStreamWriter good;
  good.Header(1, 1, 200, 1, 8);
  good.Raw({1});
  good.Bytes8(Wave8(200, 1), 1);
  good.Raw({2});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AudioStreamWriter writer;
    c.build(writer);
    Decode(writer);
    // Has to come before the good stream is decoded, which replaces harness.result.
    EXPECT_EQ(harness.result, c.expected);
    ExpectDecodes(good);  // the decoder object stays usable
  }
}

TEST_F(Method5DecoderTest, TruncatedStreamsEnd) {
  AudioStreamWriter writers[2];
  writers[0].Header(0, 0, 3 * 4608 * 4, 2, 16);
  for (int f = 0; f < 3; ++f) writers[0].StereoFrame(Fixed(4, 8), Fixed(2, 8), Wave(4608, f), Wave(4608, f + 5), 3, false);
  writers[1].Header(0, 0, 30000, 1, 8);
  writers[1].Bytes8(Wave8(30000, 2), 1);
  for (const AudioStreamWriter& writer : writers) {
    Bytes packed = writer.Bytes(0);
    // The three sizes are worked out once, from the full stream, before the loop first shortens
    // it. They go downwards, so each resize only cuts bytes off and never pads with zeros.
    for (std::size_t keep : {packed.size() / 2, packed.size() / 5, std::size_t{30}}) {
      packed.resize(keep);
      harness.Decode(*decoder, packed, writer.output.size(), {});
      // No particular result code is required here, only that decoding returns and that the CRC
      // register gives the damage away.
      EXPECT_NE(harness.record.crcRegister, RawCrc(writer.CrcInput()));
    }
  }
}

// Lengths in the stream's own header that reach past its packed data: the
// decoder stops soon after the data run out, with 28080, instead of going on
// for as many bytes as the header claims.
TEST_F(Method5DecoderTest, LengthsBeyondThePackedDataEndAsDamaged) {
  struct Case {
    const char* what;
    std::function<void(AudioStreamWriter&)> build;
  };
  // The even 0xFFFFFFFE keeps the 16-bit claim a whole number of two-byte samples, so decoding
  // gets as far as the frames and fails because the data run out, not on the length check.
  const Case cases[] = {
      {"leading bytes", [](AudioStreamWriter& w) { w.Header(0xFFFFFFFFu, 0, 0, 1, 8); w.Raw(Noise(100, 1)); }},
      {"trailing bytes", [](AudioStreamWriter& w) { w.Header(0, 0xFFFFFFFFu, 0, 1, 16); w.Raw(Noise(100, 2)); }},
      {"8-bit samples", [](AudioStreamWriter& w) { w.Header(0, 0, 0xFFFFFFFFu, 1, 8); w.Bytes8(Wave8(300, 3), 1); }},
      {"8-bit stereo samples",
       [](AudioStreamWriter& w) { w.Header(0, 0, 0xFFFFFFFEu, 2, 8); w.Bytes8(Wave8(300, 4), 2); }},
      {"16-bit frames",
       [](AudioStreamWriter& w) { w.Header(0, 0, 0xFFFFFFFEu, 1, 16); w.Frame({Fixed(2)}, {Wave(4608, 5)}, 0, false); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AudioStreamWriter writer;
    c.build(writer);
    const Bytes out = harness.Decode(*decoder, writer.Bytes(), 0, {});
    EXPECT_EQ(harness.result, kResultInvalidData);
    // Bounds the work done after the data end: at most 1 MiB may come out, although the header
    // claims close to 4 GiB.
    EXPECT_LT(out.size(), 1u << 20);
    // What was really in the stream must have been delivered before the error. The size check is
    // fatal because the comparison below reads that many bytes from out; bytes beyond them are not
    // checked.
    ASSERT_GE(out.size(), writer.output.size());
    EXPECT_TRUE(std::equal(writer.output.begin(), writer.output.end(), out.begin()));
  }
}

// ---------------------------------------------------------------------------
// Through the dispatcher.

TEST_F(Method5DecoderTest, DispatcherChecksTheCrcOverHeaderAndOutput) {
  AudioStreamWriter writer;
  writer.Header(4, 0, 2 * 300, 1, 16);
  writer.Raw({'R', 'I', 'F', 'F'});
  writer.Frame({Fixed(1)}, {Wave(300, 6)});
  const Bytes packed = writer.Bytes();
  const std::uint32_t outputOnly = RawCrc(writer.output);
  struct Case {
    std::uint32_t crc;
    std::uint32_t cipher;
    ResultCode expected;
  };
  // The same wrong CRC gives two results: without a cipher it is a mismatch, with one it is
  // reported as a wrong password.
  const Case cases[] = {
      {RawCrc(writer.CrcInput()), 0, kResultOk},
      {outputOnly, 0, kResultCrcMismatch},
      {outputOnly, 3, kResultWrongPassword},
  };
  // The slots outlive the loop, so all three entries go through the same set. The checks inside
  // use EXPECT because an ASSERT would return before DestroyDecoders.
  DecoderSlots slots{};
  for (const Case& c : cases) {
    harness.BeginEntry(packed, writer.output.size());
    EntryContinuation continuation{};
    DecodeEntry(harness.context, slots,
                EntryCoding{20, 5, 0, packed.size(), writer.output.size(), c.crc, c.cipher, 1}, continuation);
    EXPECT_EQ(harness.result, c.expected);
    // The output is complete even when the CRC fails, as the verdict comes only after the last
    // byte has been written.
    EXPECT_TRUE(harness.Output() == writer.output);
  }
  DestroyDecoders(slots);
}

}  // namespace
}  // namespace lbx
