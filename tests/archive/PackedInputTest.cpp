// Packed entries read through the extractor's packed input and bit reader:
// entries longer and shorter than one buffer fill, solid runs decoded in
// full, and streams that cross volume ends while being deciphered.
#include <gtest/gtest.h>

#include "ArchiveTestSupport.h"
#include "CipherStage.h"
#include "packer/lz/LzEncoder.h"

namespace lbx {
namespace {

using namespace archivetest;

Bytes Text(std::size_t size, std::uint32_t seed) {
  static const char* const words[] = {"archive ", "volume ", "entry ", "window ", "stream ", "block ", "\n"};
  Bytes bytes;
  while (bytes.size() < size) {
    seed = seed * 1103515245u + 12345u;
    const char* word = words[(seed >> 16) % 7];
    bytes.insert(bytes.end(), word, word + std::strlen(word));
  }
  bytes.resize(size);
  return bytes;
}

// Adds entries packed with method 1, one solid run when solid is set.
void AddPacked(ArchiveWriter& w, const std::vector<std::pair<std::string, Bytes>>& entries, bool solid) {
  LzEncoderOptions options;
  options.level = 3;
  options.dictionarySize = 1u << 16;
  LzEncoder encoder(options);
  bool first = true;
  for (const auto& [name, data] : entries) {
    LzPackedEntry packed;
    ASSERT_EQ(encoder.Encode(data, solid && !first, &packed), kResultOk);
    FileEntry entry = File(name);
    entry.header.method = 1;
    entry.header.streamHeaderFlag = packed.streamHeaderFlag;
    entry.header.flags = static_cast<std::uint16_t>(packed.dictionaryIndex << 8);
    entry.header.dataCrc = packed.dataCrc;
    entry.header.packedSize = packed.bytes.size();
    entry.header.unpackedSize = data.size();
    entry.solid = solid && !first;
    MemoryDataSource source(packed.bytes);
    ASSERT_EQ(w.AddFile(entry, source), kResultOk);
    first = false;
  }
}

class PackedInput : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(scratch.Ok()); }
  std::string Out(const std::string& name) const { return scratch / ("out\\" + name); }

  ScratchFolder scratch;
  ExtractorHarness h;
  // Packed sizes from far below one buffer fill (16384 bytes) to several fills.
  const std::vector<std::pair<std::string, Bytes>> entries = {
      {"tiny.txt", Text(40, 1)}, {"medium.txt", Text(20000, 2)}, {"noise.bin", Pattern(60000, 3)},
      {"large.txt", Text(400000, 4)}};
};

TEST_F(PackedInput, EntriesOfEverySizeAndASolidRun) {
  for (bool solid : {false, true}) {
    const std::string path = scratch / (solid ? "solid.lbx" : "plain.lbx");
    ArchiveWriterOptions options;
    options.solid = solid;
    WriteArchive(path, options, [&](ArchiveWriter& w) { AddPacked(w, entries, solid); });
    ASSERT_EQ(h.Open(path), kResultOk);
    const std::string folder = solid ? "s" : "p";
    ASSERT_EQ(h.Extract(scratch / ("out\\" + folder)), kResultOk);
    for (const auto& [name, data] : entries) EXPECT_EQ(ReadWholeFile(Out(folder + "\\" + name)), data) << name;
    h.extractor.Close();
    // Only the last entry selected: a solid run is decoded all the same.
    ASSERT_EQ(h.Open(path), kResultOk);
    ASSERT_EQ(h.Extract(scratch / ("out\\last" + folder), {"large.txt"}), kResultOk);
    EXPECT_EQ(ReadWholeFile(Out("last" + folder + "\\large.txt")), entries.back().second);
    EXPECT_FALSE(Exists(Out("last" + folder + "\\tiny.txt")));
    h.extractor.Close();
  }
}

TEST_F(PackedInput, DecipheredStreamsAcrossVolumeEnds) {
  const std::string path = scratch / "set.lbx";
  CipherStage stage("", "pw", kCipherAes128);
  ArchiveWriterOptions options;
  options.stage = &stage;
  options.volumeSize = 7000;  // not a multiple of 16: parts end inside cipher blocks
  options.solid = true;
  std::vector<std::string> volumes;
  WriteArchive(path, options, [&](ArchiveWriter& w) { AddPacked(w, entries, true); }, &volumes);
  ASSERT_GT(volumes.size(), 10u);
  h.recorder.filePasswords = {"pw"};
  ASSERT_EQ(h.Open(path), kResultOk);
  ASSERT_EQ(h.Extract(scratch / "out"), kResultOk);
  for (const auto& [name, data] : entries) EXPECT_EQ(ReadWholeFile(Out(name)), data) << name;
  EXPECT_EQ(h.recorder.totals.size(), volumes.size());
}

}  // namespace
}  // namespace lbx
