// Round trips of method 6: the encoder of packer/ppm against the decoder of
// codecs/ppm, one decoder kept across files as the extractor keeps it within
// a pass.
#include <memory>
#include <random>
#include <string>

#include "LzTestSupport.h"
#include "codecs/ppm/PpmDecoder.h"
#include "crypto/Crc32.h"
#include "packer/ppm/PpmEncoder.h"
#include "packer/ppm/PpmFilePacker.h"

namespace lbx::test {
namespace {

// A pass with the requests of method 6: no window, nothing solid to say.
class PpmPass : public DecoderPass<PpmDecoder> {
 public:
  Bytes Decode(const PpmPackedStream& stream, std::size_t size) {
    return DecoderPass::Decode(stream.bytes, size, DecodeRequest{stream.streamHeaderFlag, 0, 0});
  }
  // Decodes and expects the data back with a matching CRC.
  void ExpectBack(const PpmPackedStream& stream, const Bytes& data) {
    DecoderPass::ExpectBack(stream.bytes, DecodeRequest{stream.streamHeaderFlag, 0, 0}, stream.dataCrc, data);
  }
};

PpmPackedStream Encode(PpmEncoder& encoder, const Bytes& data, PpmStreamOptions options) {
  PpmPackedStream stream;
  EXPECT_EQ(encoder.Encode(data, options, &stream), kResultOk);
  return stream;
}

PpmStreamOptions Fresh(std::uint32_t order, std::uint32_t memoryMiB) {
  PpmStreamOptions options;
  options.maxOrder = order;
  options.memoryMiB = memoryMiB;
  return options;
}

PpmStreamOptions Continued() {
  PpmStreamOptions options;
  options.continueModel = true;
  return options;
}

struct DataCase {
  const char* name;
  Bytes (*make)();
  double packedRatio;  // the packed size stays below this share of the input (plus a little)
};

const DataCase kData[] = {
    {"empty", [] { return Bytes{}; }, 1.0},
    {"one byte", [] { return Bytes{0x41}; }, 1.0},
    {"text beyond one chunk", [] { return WordText(300000, 1); }, 0.25},
    {"random", [] { return RandomBytes(30000, 2); }, 1.03},
    {"long run", [] { return Bytes(280000, 0x5A); }, 0.002},
    {"mixed", [] { return MixedContent(150000, 3); }, 0.6},
    {"sound", [] { return Samples16(30000, 2, 3); }, 1.0},
    {"all byte values", [] {
       Bytes b;
       for (int round = 0; round < 64; ++round)
         for (int v = 0; v < 256; ++v) b.push_back(static_cast<std::uint8_t>(v * (round + 1)));
       return b;
     }, 1.0},
};

struct OrderCase {
  std::uint32_t order;
  std::uint32_t memoryMiB;
};

class PpmOrderTest : public ::testing::TestWithParam<OrderCase> {};

TEST_P(PpmOrderTest, EveryKindOfDataComesBack) {
  for (const DataCase& data : kData) {
    SCOPED_TRACE(data.name);
    const Bytes input = data.make();
    PpmEncoder encoder;
    const PpmPackedStream stream = Encode(encoder, input, Fresh(GetParam().order, GetParam().memoryMiB));
    PpmPass pass;
    pass.ExpectBack(stream, input);
    EXPECT_LE(static_cast<double>(stream.bytes.size()), data.packedRatio * static_cast<double>(input.size()) + 64);
  }
}

INSTANTIATE_TEST_SUITE_P(Orders, PpmOrderTest,
                         ::testing::Values(OrderCase{2, 16}, OrderCase{6, 16}, OrderCase{16, 32}, OrderCase{64, 64},
                                           OrderCase{255, 64}));

TEST(PpmSolidTest, ASecondFileGoesOnWithTheFirstFilesModel) {
  const Bytes first = WordText(300000, 7);
  const Bytes second = WordText(50000, 8);
  PpmEncoder encoder;
  const PpmPackedStream a = Encode(encoder, first, Fresh(8, 16));
  const PpmPackedStream b = Encode(encoder, second, Continued());
  const PpmPackedStream c = Encode(encoder, Bytes{}, Continued());
  const PpmPackedStream d = Encode(encoder, first, Continued());

  // The continued model knows the text: fewer bytes than a fresh one.
  PpmEncoder alone;
  EXPECT_LT(b.bytes.size(), Encode(alone, second, Fresh(8, 16)).bytes.size());

  // Two passes in a row (a test pass, then the extraction): each starts with
  // no model and decodes the run in full.
  for (int passNumber = 0; passNumber < 2; ++passNumber) {
    SCOPED_TRACE(passNumber);
    PpmPass pass;
    pass.ExpectBack(a, first);
    pass.ExpectBack(b, second);
    pass.ExpectBack(c, Bytes{});
    pass.ExpectBack(d, first);
  }

  // A pass that begins with the continuation has no model to go on with.
  PpmPass late;
  late.Decode(b, second.size());
  EXPECT_EQ(late.harness_.result, kResultCrcMismatch);
  EXPECT_TRUE(late.harness_.progress.empty());
}

TEST(PpmMemoryTest, RestartsWhenTheHeapIsFullFallAtTheEncodersPoints) {
  // A few MiB of varied data in 1 MiB: the model restarts many times, and
  // every restart must fall at the same symbol on both sides.
  Bytes data = MixedContent(1800000, 11);
  const Bytes text = WordText(700000, 12);
  data.insert(data.end(), text.begin(), text.end());
  for (const std::uint32_t order : {4u, 64u}) {
    SCOPED_TRACE(order);
    PpmEncoder encoder;
    const PpmPackedStream stream = Encode(encoder, data, Fresh(order, 1));
    PpmPass pass;
    pass.ExpectBack(stream, data);
    EXPECT_GT(pass.decoder_.Model().Restarts(), 3u);
  }
}

TEST(PpmMemoryTest, SameSizeKeepsTheHeapAnotherSizeReplacesIt) {
  const Bytes data = WordText(20000, 13);
  PpmEncoder encoder;
  const PpmPackedStream one = Encode(encoder, data, Fresh(6, 2));
  const PpmPackedStream two = Encode(encoder, data, Fresh(4, 2));
  const PpmPackedStream three = Encode(encoder, data, Fresh(6, 3));
  // Order 1 on an unchanged heap goes on with the model in it.
  const PpmPackedStream four = Encode(encoder, data, Fresh(1, 3));

  PpmPass pass;
  pass.ExpectBack(one, data);
  const std::uint8_t* heap = pass.decoder_.Model().HeapBase();
  pass.ExpectBack(two, data);
  EXPECT_EQ(pass.decoder_.Model().HeapBase(), heap);
  pass.ExpectBack(three, data);
  EXPECT_EQ(pass.decoder_.Model().HeapSize(), 3u << 20);
  pass.ExpectBack(four, data);
}

TEST(PpmStreamTest, ChunksOf262144BytesWithOneProgressReportEach) {
  const Bytes data = WordText(2 * 262144 + 1000, 14);
  PpmEncoder encoder;
  const PpmPackedStream stream = Encode(encoder, data, Fresh(6, 16));
  PpmPass pass;
  pass.ExpectBack(stream, data);
  const std::vector<DecodeHarness::Report>& reports = pass.harness_.progress;
  ASSERT_EQ(reports.size(), 3u);
  EXPECT_EQ(reports[0].chunk, 262144u);
  EXPECT_EQ(reports[1].chunk, 262144u);
  EXPECT_EQ(reports[2].chunk, 1000u);
  EXPECT_EQ(reports[2].percent, 100u);
}

TEST(PpmStreamTest, FilteredContentComesBackThroughTheOutputFilters) {
  // Every filter over several chunks: the forward filters must walk the
  // decoder's 262144-byte chunks.
  Bytes code;
  std::mt19937 random(15);
  while (code.size() < 300000) {
    code.push_back(0xE8);
    const std::uint32_t target = static_cast<std::uint32_t>(random() % 250000);
    const std::uint32_t relative = target - static_cast<std::uint32_t>(code.size() - 1);
    for (int k = 0; k < 4; ++k) code.push_back(static_cast<std::uint8_t>(relative >> (8 * k)));
    for (int k = 0; k < 11; ++k) code.push_back(static_cast<std::uint8_t>(random() % 4 == 0 ? random() : 0x90));
  }
  const Bytes sound = Samples16(80000, 2, 16);
  struct FilterCase {
    const char* name;
    const Bytes* data;
    LzFilterSettings filters;
  };
  const FilterKinds f = OneFilterOfEachKind(270001, 500, 64, 4096);  // channels from inside the second chunk
  LzFilterSettings late = f.channels;
  late.channelStart = static_cast<std::uint32_t>(sound.size());  // no byte of the file is filtered
  const FilterCase kCases[] = {{"e8", &code, f.e8},
                               {"16-bit", &sound, f.words},
                               {"4 channels", &sound, f.channels},
                               {"image", &sound, f.image},
                               {"start at the end", &sound, late}};
  for (const FilterCase& c : kCases) {
    SCOPED_TRACE(c.name);
    PpmEncoder encoder;
    PpmStreamOptions options = Fresh(6, 32);
    options.filters = c.filters;
    const PpmPackedStream stream = Encode(encoder, *c.data, options);
    EXPECT_EQ(stream.streamHeaderFlag, 1u);
    PpmPass pass;
    pass.ExpectBack(stream, *c.data);
  }
}

TEST(PpmDamageTest, TruncatedAndFlippedStreamsEndAsDamagedNeverAstray) {
  const Bytes data = MixedContent(100000, 17);
  PpmEncoder encoder;
  const PpmPackedStream stream = Encode(encoder, data, Fresh(8, 4));
  const std::uint32_t goodCrc = stream.dataCrc;
  struct Damage {
    const char* name;
    std::size_t keep;      // bytes kept (truncation), or the stream's size
    std::size_t flipByte;  // byte to flip, or npos
  };
  const std::size_t all = stream.bytes.size();
  const Damage kDamage[] = {
      {"no bytes", 0, std::string::npos},
      {"half", all / 2, std::string::npos},
      {"last quarter missing", all - all / 4, std::string::npos},
      {"flip in the parameters", all, 3},
      {"flip early", all, 40},
      {"flip in the middle", all, all / 2},
      {"flip near the end", all, all - 9},
  };
  for (const Damage& damage : kDamage) {
    SCOPED_TRACE(damage.name);
    PpmPackedStream broken = stream;
    broken.bytes.resize(damage.keep);
    if (damage.flipByte != std::string::npos) broken.bytes[damage.flipByte] ^= 0x10;
    PpmPass pass;
    pass.Decode(broken, data.size());
    const bool reported = pass.harness_.result == kResultCrcMismatch;
    EXPECT_TRUE(reported || pass.harness_.record.crcRegister != goodCrc);
  }
}

TEST(PpmLevelTest, LevelsScaleOrderAndHeapToTheInput) {
  EXPECT_EQ(PpmLevelFor(1, 0).order, 3u);
  EXPECT_EQ(PpmLevelFor(1, 0).memoryMiB, 1u);
  EXPECT_EQ(PpmLevelFor(9, 1u << 30).order, 16u);
  EXPECT_EQ(PpmLevelFor(9, 1u << 30).memoryMiB, 256u);
  EXPECT_EQ(PpmLevelFor(5, 3u << 20).memoryMiB, 32u);  // 8 bytes per input byte, rounded up to 2^n
  EXPECT_EQ(PpmLevelFor(3, 100u << 20).memoryMiB, 24u);
}

}  // namespace
}  // namespace lbx::test
