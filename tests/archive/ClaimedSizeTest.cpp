// Whole archives whose entry headers claim more bytes than their packed data
// make: a test pass and an extraction end as damaged data soon after the data
// run out, and leave no file behind, for every method and for claims of 2^63
// and more. The CRC in each header is the original's, so a decoder that went
// quietly past its data, or stopped without a word, would be taken for sound.
#include <gtest/gtest.h>

#include "ArchiveTestSupport.h"
#include "packer/lz/LzEncoder.h"
#include "packer/ppm/PpmEncoder.h"
#include "tests/codecs/Method7StreamWriter.h"

namespace lbx {
namespace {

using namespace archivetest;

struct Packed {
  std::uint8_t method;
  std::uint8_t streamHeaderFlag;
  std::uint16_t flags;  // the dictionary index
  Bytes bytes;
};

Packed Pack(std::uint8_t method, const Bytes& data) {
  Packed p{method, 0, 0, {}};
  if (method == 0) {
    p.bytes = data;
  } else if (method == 1) {
    LzEncoderOptions options;
    options.level = 3;
    options.dictionarySize = 1u << 16;
    LzEncoder encoder(options);
    LzPackedEntry packed;
    EXPECT_EQ(encoder.Encode(data, false, &packed), kResultOk);
    p.streamHeaderFlag = static_cast<std::uint8_t>(packed.streamHeaderFlag);
    p.flags = static_cast<std::uint16_t>(packed.dictionaryIndex << 8);
    p.bytes = packed.bytes;
  } else if (method == 6) {
    PpmEncoder encoder;
    PpmStreamOptions options;
    options.memoryMiB = 1;
    PpmPackedStream packed;
    EXPECT_EQ(encoder.Encode(data, options, &packed), kResultOk);
    p.streamHeaderFlag = static_cast<std::uint8_t>(packed.streamHeaderFlag);
    p.bytes = packed.bytes;
  } else {
    test::Method7StreamWriter writer(1u << 15);
    writer.BeginEntry(false);
    for (std::uint8_t b : data) writer.Literal(b);
    p.bytes = writer.Finish(0);
  }
  return p;
}

TEST(ClaimedSize, EntriesThatClaimMoreThanTheirDataEndAsDamaged) {
  ScratchFolder scratch;
  ASSERT_TRUE(scratch.Ok());
  const Bytes text = ToBytes("a small file, claimed to be far larger\n");
  for (const std::uint8_t method : {0, 1, 6, 7}) {
    for (const Bytes& data : {Bytes{}, text}) {
      const Packed packed = Pack(method, data);
      const std::uint64_t claims[] = {data.size(), (1ull << 32) - 1, 1ull << 63, ~0ull};
      for (const std::uint64_t claim : claims) {
        SCOPED_TRACE(testing::Message() << "method " << int{method} << ", " << data.size() << " bytes claiming "
                                        << claim);
        const std::string path = scratch / "claim.lbx";
        WriteArchive(path, {}, [&](ArchiveWriter& w) {
          FileEntry entry = File("f.bin");
          entry.header.method = packed.method;
          entry.header.streamHeaderFlag = packed.streamHeaderFlag;
          entry.header.flags = packed.flags;
          entry.header.dataCrc = RawCrc(data);
          entry.header.packedSize = packed.bytes.size();
          entry.header.unpackedSize = claim;
          MemoryDataSource source(packed.bytes);
          ASSERT_EQ(w.AddFile(entry, source), kResultOk);
        });
        const ResultCode want = claim == data.size() ? kResultOk : kResultCrcMismatch;
        ExtractorHarness h;
        ASSERT_EQ(h.Open(path), kResultOk);
        const ResultCode tested = h.Test();
        EXPECT_TRUE(tested == want || (want != kResultOk && tested == kResultInvalidData)) << tested;
        h.extractor.Close();
        ASSERT_EQ(h.Open(path), kResultOk);
        const std::string folder = scratch / "out";
        const ResultCode extracted = h.Extract(folder);
        EXPECT_TRUE(extracted == want || (want != kResultOk && extracted == kResultInvalidData)) << extracted;
        bool exists = false;
        const Bytes out = ReadWholeFile(folder + "\\f.bin", &exists);
        if (want == kResultOk) {
          EXPECT_EQ(out, data);
        } else {
          EXPECT_FALSE(exists);
        }
        RemoveTree(folder);
      }
    }
  }
}

}  // namespace
}  // namespace lbx
