// Files packed by method 6 read in pieces: with pieces of one decoder chunk
// the filter chunks and E8 calls cross the pieces' ends, and the stream must
// come out byte for byte as from the whole file in memory (where the filters
// are chosen from the same bytes), and decode to the file.
#include "LzTestSupport.h"
#include "ContentSamples.h"
#include "ScratchFolder.h"
#include "codecs/ppm/PpmDecoder.h"
#include "packer/PackedSpool.h"
#include "packer/ppm/PpmFilePacker.h"

namespace lbx::test {
namespace {

Bytes AsBytes(const std::string& s) { return Bytes(s.begin(), s.end()); }

class PpmFilePackerTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(scratch_.Ok()); }

  std::string Write(const Bytes& data) {
    const std::string path = scratch_.Path("file" + std::to_string(files_++));
    EXPECT_TRUE(WriteWholeFile(path, data));
    return path;
  }

  // Packs every file from the disk in pieces of one chunk and from memory
  // with a second packer; both must agree, and the packed entries decode to
  // the files (one decoder for all, as the extractor keeps it in a pass).
  // Returns the stream header flags.
  std::vector<std::uint8_t> ExpectPiecesMatchMemory(const std::vector<Bytes>& files, bool solid) {
    std::uint64_t total = 0;
    for (const Bytes& f : files) total += f.size();
    PpmFilePacker pieces(5, total, solid);
    PpmFilePacker memory(5, total, solid);
    pieces.SetPieceBytes(kPpmChunkBytes);
    // A small spool memory, so that the bytes also go through its file.
    PackedSpool spool(scratch_.Path("archive"), 4096);
    DecoderPass<PpmDecoder> pass;
    std::vector<std::uint8_t> flags;
    for (const Bytes& file : files) {
      SCOPED_TRACE(file.size());
      FileHeaderFields disk;
      EXPECT_EQ(pieces.Pack(Write(file), disk, &spool), kResultOk);
      Bytes fromDisk(spool.Size());
      EXPECT_EQ(spool.StartReading(), kResultOk);
      if (!fromDisk.empty()) {
        EXPECT_EQ(spool.Read(fromDisk.data(), static_cast<std::uint32_t>(fromDisk.size())),
                  static_cast<std::int64_t>(fromDisk.size()));
      }
      FileHeaderFields inMemory;
      Bytes fromMemory;
      EXPECT_EQ(memory.PackBytes(file, inMemory, &fromMemory), kResultOk);
      flags.push_back(disk.streamHeaderFlag);
      EXPECT_EQ(disk.method, inMemory.method);
      EXPECT_EQ(disk.streamHeaderFlag, inMemory.streamHeaderFlag);
      EXPECT_EQ(disk.dataCrc, inMemory.dataCrc);
      EXPECT_EQ(disk.packedSize, inMemory.packedSize);
      EXPECT_EQ(disk.unpackedSize, file.size());
      if (disk.method == 0) {
        EXPECT_EQ(spool.Size(), 0u);  // the caller copies a stored file itself
        continue;
      }
      EXPECT_EQ(disk.method, 6u);
      EXPECT_TRUE(fromDisk == fromMemory);
      pass.ExpectBack(fromDisk, DecodeRequest{disk.streamHeaderFlag, 0, 0}, disk.dataCrc, file);
    }
    return flags;
  }

  ScratchFolder scratch_{"ppmpieces"};
  std::uint32_t files_ = 0;
};

TEST_F(PpmFilePackerTest, PiecesGiveTheSameStreamAsTheWholeFile) {
  // Text of several chunks, a program (E8), a sound (channel filter from
  // inside the first chunk), noise (stored) and an empty file.
  const Bytes text = AsBytes(samples::Text(700001));
  const Bytes program = AsBytes(samples::Pe(600000));
  const Bytes sound = AsBytes(samples::Wave(200000));
  const std::vector<std::uint8_t> flags =
      ExpectPiecesMatchMemory({text, program, sound, AsBytes(samples::Noise(70000, 3)), Bytes{}}, false);
  EXPECT_EQ(flags[0], 0u);
  EXPECT_EQ(flags[1], 1u);
  EXPECT_EQ(flags[2], 1u);
}

TEST_F(PpmFilePackerTest, ASolidRunContinuesOneModelAcrossFiles) {
  ExpectPiecesMatchMemory({AsBytes(samples::Text(300000)), AsBytes(samples::Noise(20000, 5)),
                           AsBytes(samples::Text(280000))},
                          true);
}

}  // namespace
}  // namespace lbx::test
