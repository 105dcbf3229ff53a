// The method-6 decoder on streams built by hand: the model parameters, starts
// that have no model to work on, an empty file, and the escape out of order 0.
// (Round trips through the encoder are in tests/packer.)
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "BitWriter.h"
#include "DecodeHarness.h"
#include "RangeEncoder.h"
#include "codecs/ppm/PpmDecoder.h"
#include "codecs/ppm/PpmSymbolDecoding.h"
#include "crypto/Crc32.h"

namespace lbx::test {
namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::uint32_t kRootTotal = 257;  // a fresh root: 256 symbols of frequency 1 and the escape

// A stream: optional filter header bytes, the parameters, then what add()
// codes with the range encoder.
struct StreamLayout {
  std::uint32_t continueModel;
  std::uint32_t maxOrder;
  std::uint32_t memoryMiB;
  std::vector<std::uint32_t> rootSymbols;  // coded in a fresh root context; 256 is the escape
};

Bytes BuildStream(const StreamLayout& layout) {
  RangeEncoder coder;
  coder.EncodeDirectBits(layout.continueModel, 1);
  if (layout.continueModel == 0) {
    coder.EncodeDirectBits(layout.maxOrder, 8);
    coder.EncodeDirectBits(layout.memoryMiB, 10);
  }
  for (std::uint32_t symbol : layout.rootSymbols) coder.Encode(symbol, 1, kRootTotal);
  coder.Finish();
  BitWriter bits;
  coder.WriteTo(bits);
  return bits.Bytes();
}

std::uint32_t RawCrc(const Bytes& bytes) {
  return bytes.empty() ? 0xFFFFFFFFu : Crc32Update(0xFFFFFFFFu, bytes.data(), static_cast<std::uint32_t>(bytes.size()));
}

class PpmDecoderTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(decoder.Setup(harness.context), kResultOk); }

  Bytes Decode(const StreamLayout& layout, std::uint64_t size) {
    return harness.Decode(decoder, BuildStream(layout), size, DecodeRequest{0, 0, 0});
  }

  DecodeHarness harness;
  PpmDecoder decoder;
};

TEST_F(PpmDecoderTest, StartsWithoutAModelEndAsDamaged) {
  struct Case {
    const char* name;
    StreamLayout layout;
  };
  const Case kCases[] = {
      {"continuation before any model", {1, 0, 0, {'A'}}},
      {"heap of 0 MiB", {0, 6, 0, {'A'}}},
      {"order 1 on a fresh heap", {0, 1, 1, {'A'}}},
      {"order 0 on a fresh heap", {0, 0, 1, {'A'}}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    PpmDecoder fresh;
    ASSERT_EQ(fresh.Setup(harness.context), kResultOk);
    const Bytes out = harness.Decode(fresh, BuildStream(c.layout), 1, DecodeRequest{0, 0, 0});
    EXPECT_EQ(harness.result, kResultCrcMismatch);
    EXPECT_TRUE(out.empty());
    EXPECT_TRUE(harness.progress.empty());
  }
}

TEST_F(PpmDecoderTest, OrderBelowTwoNeedsTheModelOfAnUnchangedHeap) {
  EXPECT_TRUE(Decode({0, 6, 1, {'A'}}, 1) == Bytes{'A'});
  EXPECT_EQ(harness.result, kResultOk);
  // Same heap: the model goes on (a solid start); the order stays 6.
  Decode({0, 1, 1, {}}, 0);
  EXPECT_EQ(harness.result, kResultOk);
  // Another heap size: nothing to go on with.
  Decode({0, 1, 2, {}}, 0);
  EXPECT_EQ(harness.result, kResultCrcMismatch);
  // A fresh start mends it.
  EXPECT_TRUE(Decode({0, 4, 2, {'B'}}, 1) == Bytes{'B'});
  EXPECT_EQ(harness.result, kResultOk);
}

TEST_F(PpmDecoderTest, AnEmptyFileStillReadsItsParametersAndStartsTheModel) {
  const Bytes out = Decode({0, 6, 1, {}}, 0);
  EXPECT_TRUE(out.empty());
  EXPECT_EQ(harness.result, kResultOk);
  EXPECT_TRUE(harness.progress.empty());
  EXPECT_EQ(harness.record.crcRegister, 0xFFFFFFFFu);
  EXPECT_EQ(decoder.Model().HeapSize(), 1u << 20);
  // The next file can go on with that model: its root is still fresh.
  EXPECT_TRUE(Decode({1, 0, 0, {'x', 'y'}}, 1) == Bytes{'x'});
  EXPECT_EQ(harness.result, kResultOk);
}

TEST_F(PpmDecoderTest, AnEscapeOutOfOrderZeroGives255AndDecodingGoesOn) {
  // In a fresh model the root is the maximum context; after the escape the
  // next symbol starts there again, with the model unchanged.
  const Bytes out = Decode({0, 6, 1, {256, 'A'}}, 2);
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0], 255);
  EXPECT_EQ(out[1], 'A');
  EXPECT_EQ(harness.record.crcRegister, RawCrc(out));
  EXPECT_EQ(harness.result, kResultOk);
}

// A coder that takes the first state everywhere (or escapes everywhere), for
// the model's symbol steps without a stream.
struct ScriptedCoder {
  bool escape = false;
  void ScaleRange(std::uint32_t) {}
  bool Below(std::uint32_t) const { return !escape; }
  std::uint32_t Target(std::uint32_t total) const { return total; }
  bool BelowShift(std::uint32_t, std::uint32_t) const { return !escape; }
  void Decode(std::uint32_t, std::uint32_t) {}
  void Normalize() {}
};

TEST(PpmEscapeTest, AfterAnEscapeOutOfOrderZeroTheNextMaskedContextEndsTheFile) {
  // The escape out of order 0 leaves every symbol masked; the next symbol
  // that escapes into a masked context can find nothing there, and the model
  // reports itself inconsistent instead of walking every order again for
  // every symbol left.
  PpmModel model;
  ASSERT_EQ(model.Start(0, 8, 1), kResultOk);
  ScriptedCoder coder;
  Bytes out(20);
  ASSERT_TRUE(PpmDecodeSymbols(model, coder, out.data(), 20));  // symbol 0 twenty times: contexts of orders 1 to 8
  coder.escape = true;
  ASSERT_TRUE(PpmDecodeSymbols(model, coder, out.data(), 1));
  EXPECT_EQ(out[0], 255);
  EXPECT_FALSE(PpmDecodeSymbols(model, coder, out.data(), 1));
  EXPECT_TRUE(model.Failed());
}

TEST_F(PpmDecoderTest, ARefusedProgressStopsAfterTheChunk) {
  harness.progressReply = 0;
  Decode({0, 6, 1, {'A'}}, 1);
  EXPECT_EQ(harness.result, kResultCancelled);
  EXPECT_EQ(harness.progress.size(), 1u);
}

}  // namespace
}  // namespace lbx::test
