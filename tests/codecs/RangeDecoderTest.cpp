// The range decoder and the adaptive models: start-up, adaptation and halving,
// round trips against the writing side with plain fields around the coded run,
// and damaged input.
#include "codecs/RangeDecoder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "BitWriter.h"
#include "MemorySource.h"
#include "RangeEncoder.h"
#include "codecs/AdaptiveFrequencyModel.h"
#include "codecs/BinaryModel.h"
#include "codecs/ContextByteModel.h"
#include "codecs/NibbleByteModel.h"

namespace lbx {
namespace {

using test::BinaryModelWriter;
using test::BitWriter;
using test::FrequencyModelWriter;
using test::MemorySource;
using test::RangeEncoder;

// A bit reader with a range decoder on a stream.
struct Coded {
  // Only connects the parts. Init is left to the test, because plain fields may stand before the
  // coded run and must be read first. The members are passed to each other by address, so an
  // object in use must stay where it is.
  explicit Coded(std::vector<std::uint8_t> bytes) : source(std::move(bytes)) {
    bits.Attach(&source);
    bits.Reset(&result);
    decoder.Attach(&bits, &result);
  }
  MemorySource source;
  BitReader bits;
  // The bit reader, the decoder and the models set up on them are all given this one variable, so
  // a test sees a failure from whichever part meets it.
  ResultCode result = kResultOk;
  RangeDecoder decoder;
};

TEST(RangeDecoderTest, InitTakesFourBytesMostSignificantFirst) {
  Coded coded({0x12, 0x34, 0x56, 0x78, 0xAB});
  coded.decoder.Init();
  EXPECT_EQ(coded.decoder.Code(), 0x78563412u);
  EXPECT_EQ(coded.decoder.Range(), 0xFFFFFFFFu);
  EXPECT_EQ(coded.decoder.Low(), 0u);
}

TEST(RangeDecoderTest, DirectBitsOfZeroReadNothing) {
  Coded coded({1, 2, 3, 4, 5, 6, 7, 8});
  coded.decoder.Init();
  // The next bytes all differ from one another, so comparing this view with the one after the call
  // shows whether the reader has moved.
  const std::uint32_t peek = coded.bits.Peek();
  EXPECT_EQ(coded.decoder.DecodeDirectBits(0), 0u);
  EXPECT_EQ(coded.bits.Peek(), peek);
}

TEST(AdaptiveFrequencyModelTest, StartsFlatAndGainsTheIncrement) {
  RangeEncoder encoder;
  FrequencyModelWriter writer(256, 8, 4096);
  // Symbol 5 starts at count 5 * 8 = 40. One unit is 0xFFFFFFFF / 2048 = 2097151, so low becomes
  // 40 * 2097151, and the decoder finds target 40, the first of the counts 40 to 47.
  writer.Encode(encoder, 5);
  encoder.Finish();
  BitWriter bits;
  encoder.WriteTo(bits);

  Coded coded(bits.Bytes());
  AdaptiveFrequencyModel model;
  // The symbol count, increment and limit are not carried in the stream. They must equal the
  // writer's, or the two sides drift apart.
  ASSERT_EQ(model.Setup(&coded.result, &coded.decoder, 256, 8, 4096), kResultOk);
  EXPECT_EQ(model.Total(), 2048u);
  for (std::uint32_t s = 0; s < 256; ++s) ASSERT_EQ(model.Frequency(s), 8u);
  coded.decoder.Init();
  EXPECT_EQ(model.DecodeSymbol(), 5u);
  EXPECT_EQ(model.Frequency(5), 16u);
  EXPECT_EQ(model.Total(), 2056u);
  EXPECT_EQ(coded.result, kResultOk);
}

TEST(AdaptiveFrequencyModelTest, HalvesOnTheUpdateThatPassesTheLimit) {
  // 256 symbols of 8 start at 2048 and reach the limit 4096 after 256
  // decodings; the 257th passes it. Decoded: symbol 2 twice, then symbol 1.
  constexpr std::uint32_t kDecodings = 257;
  RangeEncoder encoder;
  FrequencyModelWriter writer(256, 8, 4096);
  for (std::uint32_t i = 0; i < kDecodings; ++i) writer.Encode(encoder, i < 2 ? 2 : 1);
  encoder.Finish();
  BitWriter bits;
  encoder.WriteTo(bits);

  Coded coded(bits.Bytes());
  AdaptiveFrequencyModel model;
  ASSERT_EQ(model.Setup(&coded.result, &coded.decoder, 256, 8, 4096), kResultOk);
  coded.decoder.Init();
  // Stops one decoding short, so that the state exactly at the limit can be checked before the
  // last symbol tips it over.
  for (std::uint32_t i = 0; i + 1 < kDecodings; ++i) ASSERT_EQ(model.DecodeSymbol(), i < 2 ? 2u : 1u);
  EXPECT_EQ(model.Total(), 4096u);  // at the limit, not above it: no halving yet
  EXPECT_EQ(model.Frequency(2), 24u);
  ASSERT_EQ(model.DecodeSymbol(), 1u);
  // f - f / 2: symbol 1 (8 + 255 * 8 = 2048) becomes 1024, 24 becomes 12, 8 becomes 4.
  EXPECT_EQ(model.Frequency(1), 1024u);
  EXPECT_EQ(model.Frequency(2), 12u);
  EXPECT_EQ(model.Frequency(0), 4u);
  // The total is the sum of the frequencies after rounding, 2052 here, and not half of the old
  // total, because odd frequencies round up.
  EXPECT_EQ(model.Total(), 1024u + 12u + 254u * 4u);
  EXPECT_EQ(coded.result, kResultOk);
}

TEST(AdaptiveFrequencyModelTest, OddFrequenciesKeepTheLargerHalf) {
  // Increment 9: a symbol decoded once holds 18 and becomes 9, an untouched one
  // 9 becomes 5.
  RangeEncoder encoder;
  // Four symbols of 9 start at 36, under the limit of 40, and the first update reaches 45, so a
  // single decoding is enough to halve.
  FrequencyModelWriter writer(4, 9, 40);
  writer.Encode(encoder, 3);
  encoder.Finish();
  BitWriter bits;
  encoder.WriteTo(bits);
  Coded coded(bits.Bytes());
  AdaptiveFrequencyModel model;
  ASSERT_EQ(model.Setup(&coded.result, &coded.decoder, 4, 9, 40), kResultOk);
  coded.decoder.Init();
  EXPECT_EQ(model.DecodeSymbol(), 3u);
  EXPECT_EQ(model.Frequency(3), 9u);
  EXPECT_EQ(model.Frequency(0), 5u);
  // 9 for the decoded symbol and 3 * 5 for the others.
  EXPECT_EQ(model.Total(), 24u);
}

TEST(BinaryModelTest, HalvesAfterTheFirstBitWithLimitTwo) {
  RangeEncoder encoder;
  BinaryModelWriter writer(1, 2);
  writer.Encode(encoder, 0);
  encoder.Finish();
  BitWriter bits;
  encoder.WriteTo(bits);
  Coded coded(bits.Bytes());
  BinaryModel model;
  model.Setup(&coded.decoder, &coded.result, 1, 2);
  coded.decoder.Init();
  EXPECT_EQ(model.DecodeSymbol(), 0u);
  // The bit raises the counts to 2 and 1, and 3 passes the limit of 2. Halving by f - f / 2 gives
  // 1 and 1: a count of 1 stays 1, so neither bit ever loses its share of the range.
  EXPECT_EQ(model.Count0(), 1u);
  EXPECT_EQ(model.Count1(), 1u);
  EXPECT_EQ(model.Total(), 2u);
}

// Every model kind and direct bits, interleaved at random, with plain fields
// before and after the coded run: the decoder must give back every value and
// leave the bit reader right after the run's last byte.
TEST(RangeDecoderTest, RoundTripOfAllModelsBetweenPlainFields) {
  struct Step {
    std::uint32_t kind;
    // For a context byte the context sits above the byte: context 2 with byte 0x41 is 0x241.
    std::uint32_t value;
  };
  for (std::uint32_t seed = 1; seed <= 4; ++seed) {
    std::mt19937 random(seed);
    std::vector<Step> steps;
    for (int i = 0; i < 3000; ++i) {
      const std::uint32_t kind = random() % 6;
      std::uint32_t value = 0;
      switch (kind) {
        case 0: value = random() % 3 == 0 ? random() % 256 : random() % 8; break;  // 256 symbols, skewed
        case 1: value = random() % 6; break;                                       // 6 symbols
        case 2: value = random() % 256; break;                                     // nibble byte
        case 3: value = (random() % 256) | ((random() % 4) << 8); break;           // context byte, context
        case 4: value = random() % 5 == 0 ? 1 : 0; break;                          // binary
        default: value = random() % (1u << 14); break;                             // 14 direct bits
      }
      steps.push_back({kind, value});
    }

    RangeEncoder encoder;
    FrequencyModelWriter wide(256, 8, 4096);
    FrequencyModelWriter narrow(6, 4, 1023);
    // Model 0 codes the high nibble, and model 1 + high nibble codes the low one, hence 1 + 16
    // models. Byte 0xA7 codes 10 with model 0, then 7 with model 11.
    std::vector<FrequencyModelWriter> nibbles(17, FrequencyModelWriter(16, 2, 511));
    std::vector<std::vector<FrequencyModelWriter>> contexts(
        4, std::vector<FrequencyModelWriter>(17, FrequencyModelWriter(16, 1, 255)));
    BinaryModelWriter binary(8, 1023);
    for (const Step& step : steps) {
      switch (step.kind) {
        case 0: wide.Encode(encoder, step.value); break;
        case 1: narrow.Encode(encoder, step.value); break;
        case 2:
          nibbles[0].Encode(encoder, step.value >> 4);
          nibbles[1 + (step.value >> 4)].Encode(encoder, step.value & 15);
          break;
        case 3: {
          std::vector<FrequencyModelWriter>& model = contexts[step.value >> 8];
          const std::uint32_t byte = step.value & 0xFF;
          model[0].Encode(encoder, byte >> 4);
          model[1 + (byte >> 4)].Encode(encoder, byte & 15);
          break;
        }
        case 4: binary.Encode(encoder, step.value); break;
        default: encoder.EncodeDirectBits(step.value, 14); break;
      }
    }
    // Puts out the four bytes still held in low. They balance the four that Init reads ahead,
    // which is why the decoder ends exactly at the run's end.
    encoder.Finish();
    BitWriter bits;
    bits.Put(0x5, 3);  // the coded run need not start on a byte
    encoder.WriteTo(bits);
    bits.Put(0x2BCD, 14);

    Coded coded(bits.Bytes());
    AdaptiveFrequencyModel wideModel;
    AdaptiveFrequencyModel narrowModel;
    NibbleByteModel nibbleModel;
    ContextByteModel contextModel;
    BinaryModel binaryModel;
    ASSERT_EQ(wideModel.Setup(&coded.result, &coded.decoder, 256, 8, 4096), kResultOk);
    ASSERT_EQ(narrowModel.Setup(&coded.result, &coded.decoder, 6, 4, 1023), kResultOk);
    ASSERT_EQ(nibbleModel.Setup(&coded.result, &coded.decoder, 2, 511), kResultOk);
    ASSERT_EQ(contextModel.Setup(&coded.result, &coded.decoder, 1, 255), kResultOk);
    binaryModel.Setup(&coded.decoder, &coded.result, 8, 1023);

    // Has to come before Init, which would otherwise take these bits as the start of the code.
    ASSERT_EQ(coded.bits.ReadBits(3), 0x5u);
    coded.decoder.Init();
    for (std::size_t i = 0; i < steps.size(); ++i) {
      const Step& step = steps[i];
      std::uint32_t got = 0;
      switch (step.kind) {
        case 0: got = wideModel.DecodeSymbol(); break;
        case 1: got = narrowModel.DecodeSymbol(); break;
        case 2: got = nibbleModel.DecodeSymbol(); break;
        // The model returns the byte alone, so the context is put back to compare with the packed
        // value.
        case 3: got = contextModel.DecodeSymbol(step.value >> 8) | (step.value & 0xF00); break;
        case 4: got = binaryModel.DecodeSymbol(); break;
        default: got = coded.decoder.DecodeDirectBits(14); break;
      }
      // Stops at the first mismatch, since every later value depends on the range and frequencies
      // left by this one.
      ASSERT_EQ(got, step.value) << "seed " << seed << " step " << i;
    }
    // Fails if the decoder took even one byte too many or too few.
    EXPECT_EQ(coded.bits.ReadBits(14), 0x2BCDu);
    EXPECT_EQ(coded.result, kResultOk);
  }
}

TEST(RangeDecoderTest, TargetOutsideTheTotalIsDamagedData) {
  // Code 0xFFFFFFFF lies above every symbol of a 2048-total model.
  Coded coded({0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0});
  AdaptiveFrequencyModel model;
  ASSERT_EQ(model.Setup(&coded.result, &coded.decoder, 256, 8, 4096), kResultOk);
  coded.decoder.Init();
  // One unit is 2097151, and 0xFFFFFFFF / 2097151 = 2048, one past the last valid target 2047. The
  // encoder cannot produce this, as start + size never exceeds the total.
  EXPECT_EQ(model.DecodeSymbol(), 0u);
  EXPECT_EQ(coded.result, kResultInvalidData);
  EXPECT_EQ(model.Total(), 2048u);  // unchanged
  EXPECT_EQ(coded.decoder.Low(), 0u);

  // A fresh stream and result, because the first one already holds the error.
  Coded binary({0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0});
  BinaryModel bit;
  bit.Setup(&binary.decoder, &binary.result, 8, 1023);
  binary.decoder.Init();
  EXPECT_EQ(bit.DecodeSymbol(), 0u);
  EXPECT_EQ(binary.result, kResultInvalidData);
  // Two counts of 8 plus the increment of 8, although this decoding failed. The frequency model
  // above stays unchanged in the same case.
  EXPECT_EQ(bit.Total(), 24u);  // the total grows on every decision
}

TEST(RangeDecoderTest, EmptiedRangeEndsInDamagedDataNotADivisionOrALoop) {
  // A threshold larger than the range leaves it empty; what follows must stop.
  Coded coded({0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0x70, 0x80});
  coded.decoder.Init();
  // 0xFFFFFFFF >> 31 leaves a unit of 1, which the next call multiplies by size 1.
  coded.decoder.GetThresholdShift(31);
  coded.decoder.Decode(0, 1);  // range 1
  // 1 / 2 leaves a unit of 0. The answer is the total itself, which lies outside the valid targets
  // 0 and 1.
  EXPECT_EQ(coded.decoder.GetThreshold(2), 2u);
  EXPECT_EQ(coded.result, kResultInvalidData);
  // With a range of 0, low and low + range share their top byte however often both are shifted, so
  // a loop waiting for them to differ would not end.
  coded.decoder.DecodeAndNormalize(0, 1);  // an empty range never normalises
  EXPECT_EQ(coded.decoder.DecodeDirectBits(8), 0u);
  EXPECT_EQ(coded.decoder.GetThreshold(0), 0u);

  // Arbitrary bytes through every model: no trap, no hang.
  std::mt19937 random(7);
  std::vector<std::uint8_t> noise(4096);
  for (std::uint8_t& b : noise) b = static_cast<std::uint8_t>(random());
  Coded damaged(noise);
  AdaptiveFrequencyModel model;
  BinaryModel bit;
  ASSERT_EQ(model.Setup(&damaged.result, &damaged.decoder, 50, 4, 1023), kResultOk);
  bit.Setup(&damaged.decoder, &damaged.result, 8, 1023);
  damaged.decoder.Init();
  for (int i = 0; i < 20000; ++i) {
    // The bound holds for failed decodings too, since they return symbol 0. The result is not
    // checked here, and the rounds go on after an error.
    ASSERT_LT(model.DecodeSymbol(), 50u);
    bit.DecodeSymbol();
    ASSERT_LT(damaged.decoder.DecodeDirectBits(3), 8u);
    damaged.decoder.GetThreshold(1u + random() % 100000);
    // The size is unrelated to any symbol, so the range can shrink to almost nothing before the
    // next round uses it.
    damaged.decoder.Decode(0, 1 + random() % 3);
    damaged.decoder.Normalize();
  }
}

}  // namespace
}  // namespace lbx
