// Method 7 from the encoding side against the real decoder (codecs/method7):
// forced steps of every kind through the step coder, and whole entries from
// the encoder at every level, solid and not, with the filters.
#include <cstring>
#include <memory>
#include <string>

#include "LzTestSupport.h"
#include "ScratchFolder.h"
#include "codecs/method7/Method7Decoder.h"
#include "crypto/Crc32.h"
#include "packer/method7/Method7Encoder.h"
#include "packer/method7/Method7FilePacker.h"
#include "packer/method7/Method7StepCoder.h"

namespace lbx::test {
namespace {

constexpr std::uint32_t kWindow = 1u << 16;

// A pass with the requests of method 7: solid or not, and the window.
class Method7Pass : public DecoderPass<Method7Decoder> {
 public:
  Bytes Decode(const Bytes& packed, std::size_t size, bool solid, std::uint32_t window, std::uint8_t header = 0) {
    return DecoderPass::Decode(packed, size, DecodeRequest{header, solid ? 1u : 0u, window});
  }
  void ExpectBack(const Method7PackedEntry& entry, const Bytes& data, bool solid) {
    DecoderPass::ExpectBack(entry.bytes, DecodeRequest{entry.streamHeaderFlag, solid ? 1u : 0u, 1u << (15 + entry.dictionaryIndex)},
                            entry.dataCrc, data);
  }
};

// Bytes in the order the decoder's bit reader takes them (whole 32-bit words,
// most significant byte first).
Bytes StreamOrder(const Bytes& coded) {
  LzBitWriter writer;
  for (std::uint8_t b : coded) writer.PutByte(b);
  return writer.Finish();
}

// One forced step: what the coder writes and what it appends to the expected output.
struct Forced {
  enum Kind { kLiteral, kMatch, kRepeat, kLastRepeat, kByte } kind;
  std::uint32_t a;  // literal byte, length (match, repeat)
  std::uint32_t b;  // distance (match), repeat number
};

// Runs the steps through a step coder that starts with the given models, and
// the expected output along; then checks the decoder gives the bytes back and
// ends in the coder's state.
class ForcedEntry {
 public:
  explicit ForcedEntry(Method7StepCoder& coder) : coder_(coder) {}

  void Run(Bytes& window, const std::vector<Forced>& steps) {
    coder_.BeginEntry(&coded_);
    for (const Forced& f : steps) {
      const std::uint32_t pos = static_cast<std::uint32_t>(window.size());
      switch (f.kind) {
        case Forced::kLiteral:
          window.push_back(static_cast<std::uint8_t>(f.a));
          coder_.Literal(window.data(), pos);
          break;
        case Forced::kMatch: {
          const std::uint32_t distance = std::min(f.b, pos);  // within what was written
          Copy(window, f.a, distance);
          coder_.NewMatch(window.data(), pos, f.a, distance);
          break;
        }
        case Forced::kRepeat:
          Copy(window, f.a, coder_.State().reps[f.b]);
          coder_.Repeat(window.data(), pos, f.b, f.a);
          break;
        case Forced::kLastRepeat:
          Copy(window, coder_.State().lastRepLength, coder_.State().lastRepDistance);
          coder_.LastRepeat(window.data(), pos);
          break;
        case Forced::kByte:
          Copy(window, 1, coder_.State().lastDistance);
          coder_.RepeatedByte(window.data(), pos);
          break;
      }
    }
    coder_.Finish();
  }
  Bytes Packed() const { return StreamOrder(coded_); }

 private:
  // Before the first byte the decoder's fresh window holds zeros.
  static void Copy(Bytes& window, std::uint32_t length, std::uint32_t distance) {
    for (std::uint32_t i = 0; i < length; ++i) {
      window.push_back(distance <= window.size() ? window[window.size() - distance] : 0);
    }
  }
  Method7StepCoder& coder_;
  Bytes coded_;
};

void ExpectDecoderState(const Method7Decoder& decoder, const Method7State& s) {
  const Method7Decoder::StepState& d = decoder.State();
  EXPECT_EQ(d.prevKind, s.prevKind);
  EXPECT_EQ(d.lastKind, s.lastKind);
  EXPECT_EQ(d.contextByte, s.contextByte);
  EXPECT_EQ(d.lastDistance, s.lastDistance);
  EXPECT_EQ(d.positionCounter, s.position);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(d.repDistances[i] + 1, s.reps[i]) << i;
  if (s.lastRepLength != 0) {
    EXPECT_EQ(d.lastRepLength, s.lastRepLength);
    EXPECT_EQ(d.lastRepDistance + 1, s.lastRepDistance);
  }
}

// Every decision the format has: each length row at its both ends, the
// escape at its both ends, each repeat code, both literal sets, the repeated
// byte before any match and repeat code 5 before any repeat.
std::vector<Forced> EveryDecision() {
  std::vector<Forced> steps = {
      {Forced::kByte, 0, 0},        // from the last distance 1 before any output: the window's zero
      {Forced::kLastRepeat, 0, 0},  // copies nothing
      {Forced::kLiteral, 'a', 0},   // literal set B (after a repeat step)
      {Forced::kLiteral, 'b', 0},   // set A
      {Forced::kLiteral, 'c', 0},
      {Forced::kLiteral, 'd', 0},
  };
  const std::uint32_t lengths[] = {2, 3, 4, 5, 6, 9, 10, 17, 18, 33, 34, 65, 66, 129, 130, 256, 257, 258, 16640};
  std::uint32_t distance = 1;
  for (std::uint32_t length : lengths) {
    steps.push_back({Forced::kMatch, length, distance});
    steps.push_back({Forced::kLiteral, 0x80 + (length & 0x7F), 0});
    distance = distance * 3 + 1;
    if (distance > 4000) distance = 2;
  }
  for (std::uint32_t length : lengths) steps.push_back({Forced::kRepeat, length, length % 4});
  const std::vector<Forced> tail = {{Forced::kLastRepeat, 0, 0}, {Forced::kByte, 0, 0}, {Forced::kRepeat, 7, 3},
                                    {Forced::kLastRepeat, 0, 0}, {Forced::kMatch, 40, 30000}, {Forced::kByte, 0, 0},
                                    {Forced::kRepeat, 12, 1},    {Forced::kRepeat, 2, 2},     {Forced::kLiteral, 7, 0}};
  steps.insert(steps.end(), tail.begin(), tail.end());
  return steps;
}

TEST(Method7StepCoderTest, EveryForcedDecisionDecodesBack) {
  Method7StepCoder coder;
  ASSERT_EQ(coder.Setup(), kResultOk);
  Bytes window;
  ForcedEntry entry(coder);
  entry.Run(window, EveryDecision());

  const Method7Counts& c = coder.Counts();
  for (std::uint32_t row = 0; row < kLengthRows; ++row) {
    EXPECT_GT(c.matchRows[row], 0u) << row;
    EXPECT_GT(c.repeatRows[row], 0u) << row;
  }
  for (std::uint32_t q = 0; q < kMethod7RepeatCodes; ++q) EXPECT_GT(c.repeatCodes[q], 0u) << q;
  EXPECT_GE(c.escapes, 6u);
  EXPECT_GT(c.literalSets[0], 0u);
  EXPECT_GT(c.literalSets[1], 0u);

  Method7Pass pass;
  EXPECT_TRUE(pass.Decode(entry.Packed(), window.size(), false, kWindow) == window);
  EXPECT_EQ(pass.harness_.result, kResultOk);
  ExpectDecoderState(pass.decoder_, coder.State());
}

TEST(Method7StepCoderTest, SolidEntryContinuesTheModels) {
  Method7StepCoder coder;
  ASSERT_EQ(coder.Setup(), kResultOk);
  Bytes window;
  ForcedEntry first(coder);
  first.Run(window, EveryDecision());
  const std::size_t firstSize = window.size();
  // The second entry starts with the first one's statistics and window: a
  // match reaches back into the first entry.
  ForcedEntry second(coder);
  second.Run(window, {{Forced::kLiteral, 'x', 0}, {Forced::kMatch, 300, 1000}, {Forced::kRepeat, 9, 0},
                      {Forced::kLiteral, 'y', 0}, {Forced::kByte, 0, 0}});
  const Bytes secondBytes(window.begin() + static_cast<std::ptrdiff_t>(firstSize), window.end());

  Method7Pass pass;
  pass.Decode(first.Packed(), firstSize, false, kWindow);
  EXPECT_TRUE(pass.Decode(second.Packed(), secondBytes.size(), true, kWindow) == secondBytes);
  EXPECT_EQ(pass.harness_.result, kResultOk);
  ExpectDecoderState(pass.decoder_, coder.State());

  // Without the solid flag the decoder starts with fresh models and cannot read it.
  Method7Pass fresh;
  fresh.Decode(first.Packed(), firstSize, false, kWindow);
  EXPECT_FALSE(fresh.Decode(second.Packed(), secondBytes.size(), false, kWindow) == secondBytes);
}

struct DataCase {
  const char* name;
  Bytes (*make)();
};

Bytes ZerosAndBlocks() {
  Bytes block = RandomBytes(1000, 9);
  Bytes data(70000, 0);
  for (int i = 0; i < 60; ++i) data.insert(data.end(), block.begin(), block.end());
  return data;
}

const DataCase kData[] = {
    {"empty", [] { return Bytes{}; }},
    {"one byte", [] { return Bytes{0x41}; }},
    {"text", [] { return WordText(120000, 1); }},
    {"random", [] { return RandomBytes(20000, 2); }},
    {"mixed", [] { return MixedContent(100000, 3); }},
    {"zeros and repeated blocks", ZerosAndBlocks},
};

TEST(Method7EncoderTest, EveryLevelDecodesBack) {
  for (const DataCase& d : kData) {
    const Bytes data = d.make();
    for (std::uint32_t level = 1; level <= 9; ++level) {
      SCOPED_TRACE(std::string(d.name) + " at level " + std::to_string(level));
      Method7EncoderOptions options;
      options.level = level;
      options.dictionarySize = kWindow;
      Method7Encoder encoder(options);
      Method7PackedEntry entry;
      ASSERT_EQ(encoder.Encode(data, false, &entry), kResultOk);
      Method7Pass pass;
      pass.ExpectBack(entry, data, false);
      if (std::string(d.name) == "text") {
        EXPECT_LT(entry.bytes.size(), data.size() / 4);
      }
    }
  }
}

TEST(Method7EncoderTest, SolidRunAcrossTheWindowEnd) {
  // Entries that wrap the window, with E8 on one of them: the chunk ends of
  // the filters and the models carry from entry to entry.
  for (std::uint32_t level : {1u, 5u, 9u}) {
    SCOPED_TRACE(level);
    Method7EncoderOptions options;
    options.level = level;
    options.dictionarySize = 1u << 15;
    Method7Encoder encoder(options);
    Method7Pass pass;
    for (std::uint32_t i = 0; i < 4; ++i) {
      Bytes data = i == 2 ? MixedContent(50000, i) : WordText(30000 + 7000 * i, i);
      if (i == 2) {
        for (std::size_t k = 0; k + 5 < data.size(); k += 97) data[k] = 0xE8;
      }
      Method7PackedEntry entry;
      ASSERT_EQ(encoder.Encode(data, true, &entry), kResultOk);
      pass.ExpectBack(entry, data, true);
    }
  }
}

TEST(Method7EncoderTest, FiltersDecodeBack) {
  struct FilterCase {
    const char* name;
    LzFilterSettings settings;
  };
  const FilterKinds f = OneFilterOfEachKind(3, 100, 300, 2400);
  const FilterCase cases[] = {{"e8", f.e8}, {"16-bit", f.words}, {"4 channels", f.channels}, {"image", f.image}};
  Bytes data = Samples16(40000, 2, 5);
  for (std::size_t k = 0; k + 5 < data.size(); k += 61) data[k] = 0xE8;
  for (const FilterCase& c : cases) {
    SCOPED_TRACE(c.name);
    Method7EncoderOptions options;
    options.level = 4;
    options.dictionarySize = 1u << 15;
    options.filtersFixed = true;
    options.filters = c.settings;
    Method7Encoder encoder(options);
    Method7PackedEntry entry;
    ASSERT_EQ(encoder.Encode(data, false, &entry), kResultOk);
    EXPECT_EQ(entry.streamHeaderFlag, 1);
    Method7Pass pass;
    pass.ExpectBack(entry, data, false);
  }
}

TEST(Method7EncoderTest, ChoosesEveryStepKindByItself) {
  Method7EncoderOptions options;
  options.level = 9;
  Bytes data = MixedContent(200000, 11);
  const Bytes blocks = ZerosAndBlocks();
  data.insert(data.end(), blocks.begin(), blocks.end());
  Method7Encoder encoder(options);
  Method7PackedEntry entry;
  ASSERT_EQ(encoder.Encode(data, false, &entry), kResultOk);
  const Method7Counts& c = encoder.Counts();
  for (std::uint32_t kind = 0; kind < 4; ++kind) EXPECT_GT(c.kinds[kind], 0u) << kind;
  EXPECT_GT(c.literalSets[0], 0u);
  EXPECT_GT(c.literalSets[1], 0u);
  EXPECT_GT(c.escapes, 0u);
  Method7Pass pass;
  pass.ExpectBack(entry, data, false);
}

TEST(Method7EncoderTest, FinderThreadGivesTheSameBytes) {
  // Entries of several finder regions, solid, at a greedy, a chain and a tree
  // level: the packed bytes must not depend on the helper thread.
  const Bytes first = MixedContent(300000, 31);
  const Bytes second = WordText(200000, 32);
  for (std::uint32_t level : {2u, 5u, 9u}) {
    SCOPED_TRACE(level);
    std::vector<Bytes> packed[2];
    for (int threaded = 0; threaded < 2; ++threaded) {
      Method7EncoderOptions options;
      options.level = level;
      options.finderThread = threaded != 0;
      Method7Encoder encoder(options);
      for (const Bytes* data : {&first, &second}) {
        Method7PackedEntry entry;
        ASSERT_EQ(encoder.Encode(*data, true, &entry), kResultOk);
        packed[threaded].push_back(entry.bytes);
      }
    }
    EXPECT_TRUE(packed[0] == packed[1]);
  }
}

TEST(Method7FilePackerTest, FilesReadInPiecesDecodeBack) {
  // Pieces of one 32 KiB window chunk each, E8 chosen from the content
  // (near calls), a solid run that starts its files inside the window: every
  // piece must end where a decoder chunk ends for the filters to come back.
  ScratchFolder folder("lbx-m7-pieces-");
  ASSERT_TRUE(folder.Ok());
  std::vector<Bytes> files;
  for (std::uint32_t i = 0; i < 3; ++i) {
    Bytes data = MixedContent(90007 + 13000 * i, 20 + i);
    for (std::size_t k = 0; k + 5 < data.size(); k += 40) {
      data[k] = 0xE8;
      data[k + 3] = 0;
      data[k + 4] = 0;
    }
    files.push_back(data);
    ASSERT_TRUE(WriteWholeFile(folder.Path("f" + std::to_string(i)), data));
  }
  for (bool solid : {true, false}) {
    SCOPED_TRACE(solid);
    Method7FilePacker packer(5, 1u << 15, 400000, 200000, solid);
    packer.SetPieceBytes(40000);
    Method7Pass pass;
    for (std::uint32_t i = 0; i < files.size(); ++i) {
      FileHeaderFields header{};
      Bytes packed;
      ASSERT_EQ(packer.Pack(folder.Path("f" + std::to_string(i)), header, &packed), kResultOk);
      ASSERT_EQ(header.method, 7);
      EXPECT_EQ(header.streamHeaderFlag, 1);  // E8
      EXPECT_EQ(header.unpackedSize, files[i].size());
      EXPECT_EQ(header.packedSize, packed.size());
      const Bytes back = pass.Decode(packed, files[i].size(), solid, 1u << 15, header.streamHeaderFlag);
      EXPECT_EQ(pass.harness_.result, kResultOk);
      EXPECT_EQ(pass.harness_.record.crcRegister, header.dataCrc);
      EXPECT_TRUE(back == files[i]) << i;
    }
  }
}

}  // namespace
}  // namespace lbx::test
