// Files packed by methods 1 to 4 read in pieces: with pieces of 1000 bytes
// (one 32 KiB window chunk where filters need whole chunks), matches, filter
// chunks and E8 calls cross the pieces' ends, and the stream must come out byte for byte as from the whole file in
// memory, and decode to the file. Also the spool that holds the packed bytes.
#include <cstring>

#include "LzTestSupport.h"
#include "ScratchFolder.h"
#include "packer/PackedSpool.h"
#include "packer/lz/LzFilePacker.h"

namespace lbx::test {
namespace {

constexpr std::uint32_t kWindow = 1u << 15;

void PutLe(Bytes& b, std::size_t at, std::uint32_t value, std::uint32_t bytes) {
  for (std::uint32_t i = 0; i < bytes; ++i) b[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// Random bytes with near calls every few bytes, to targets inside the file:
// the content check takes it for x86 code.
Bytes CallCode(std::size_t n, std::uint32_t seed) {
  std::mt19937 random(seed);
  Bytes code(n);
  for (std::uint8_t& b : code) b = static_cast<std::uint8_t>(random() % 64);
  for (std::size_t at = 16; at + 5 < n; at += 7 + random() % 20) {
    code[at] = 0xE8;
    PutLe(code, at + 1, static_cast<std::uint32_t>(static_cast<std::int32_t>(random() % n) - static_cast<std::int32_t>(at)), 4);
  }
  return code;
}

Bytes Wave(std::size_t samples) {
  Bytes wave(44);
  std::memcpy(&wave[0], "RIFF", 4);
  std::memcpy(&wave[8], "WAVEfmt ", 8);
  PutLe(wave, 16, 16, 4);
  PutLe(wave, 20, 1, 2);      // PCM
  PutLe(wave, 22, 2, 2);      // stereo
  PutLe(wave, 24, 44100, 4);
  PutLe(wave, 28, 44100 * 4, 4);
  PutLe(wave, 32, 4, 2);      // block align
  PutLe(wave, 34, 16, 2);     // bits
  std::memcpy(&wave[36], "data", 4);
  const Bytes body = Samples16(samples, 2, 9);
  PutLe(wave, 40, static_cast<std::uint32_t>(body.size()), 4);
  PutLe(wave, 4, static_cast<std::uint32_t>(36 + body.size()), 4);
  wave.insert(wave.end(), body.begin(), body.end());
  return wave;
}

// A 24-bit bitmap with smooth rows; 333 pixels a row, so rows and chunks never line up.
Bytes Bitmap(std::uint32_t width, std::uint32_t height) {
  const std::uint32_t rowBytes = (width * 3 + 3) & ~3u;
  Bytes bmp(54 + static_cast<std::size_t>(rowBytes) * height);
  bmp[0] = 'B';
  bmp[1] = 'M';
  PutLe(bmp, 2, static_cast<std::uint32_t>(bmp.size()), 4);
  PutLe(bmp, 10, 54, 4);
  PutLe(bmp, 14, 40, 4);
  PutLe(bmp, 18, width, 4);
  PutLe(bmp, 22, height, 4);
  PutLe(bmp, 26, 1, 2);
  PutLe(bmp, 28, 24, 2);
  std::mt19937 random(4);
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width * 3; ++x) {
      bmp[54 + static_cast<std::size_t>(y) * rowBytes + x] = static_cast<std::uint8_t>(x / 3 + y * (x % 3 + 1) + random() % 4);
    }
  }
  return bmp;
}

struct Packed {
  FileHeaderFields header;
  Bytes bytes;
};

class LzFilePackerTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(scratch_.Ok()); }

  std::string Write(const Bytes& data) {
    const std::string path = scratch_.Path("file" + std::to_string(files_++));
    EXPECT_TRUE(WriteWholeFile(path, data));
    return path;
  }

  // Packs every file from the disk in small pieces, and from
  // memory with a second packer; both must agree, and the packed entries
  // decode to the files (as one solid run when solid).
  // Returns the stream header flag of the last file.
  std::uint8_t ExpectPiecesMatchMemory(const std::vector<Bytes>& files, std::uint32_t level, bool solid) {
    std::uint64_t total = 0;
    for (const Bytes& f : files) total += f.size();
    LzFilePacker pieces(2, level, kWindow, total, total, solid);
    LzFilePacker memory(2, level, kWindow, total, total, solid);
    pieces.SetPieceBytes(1000);
    PackedSpool spool(scratch_.Path("archive"), 4096);
    LzRoundTrip trip;
    std::uint8_t flag = 0;
    for (const Bytes& file : files) {
      SCOPED_TRACE(file.size());
      Packed fromDisk;
      EXPECT_EQ(pieces.Pack(Write(file), fromDisk.header, &spool), kResultOk);
      EXPECT_EQ(spool.StartReading(), kResultOk);
      fromDisk.bytes.resize(spool.Size());
      if (!fromDisk.bytes.empty()) {
        EXPECT_EQ(spool.Read(fromDisk.bytes.data(), static_cast<std::uint32_t>(fromDisk.bytes.size())),
                  static_cast<std::int64_t>(fromDisk.bytes.size()));
      }
      Packed fromMemory;
      EXPECT_EQ(memory.PackBytes(file, fromMemory.header, &fromMemory.bytes), kResultOk);
      flag = fromDisk.header.streamHeaderFlag;
      EXPECT_EQ(fromDisk.header.method, fromMemory.header.method);
      EXPECT_EQ(fromDisk.header.flags, fromMemory.header.flags);
      EXPECT_EQ(fromDisk.header.streamHeaderFlag, fromMemory.header.streamHeaderFlag);
      EXPECT_EQ(fromDisk.header.dataCrc, fromMemory.header.dataCrc);
      EXPECT_EQ(fromDisk.header.packedSize, fromMemory.header.packedSize);
      EXPECT_EQ(fromDisk.header.unpackedSize, file.size());
      if (fromDisk.header.method == 0) {
        EXPECT_EQ(spool.Size(), 0u);  // the caller copies a stored file itself
        continue;
      }
      EXPECT_TRUE(fromDisk.bytes == fromMemory.bytes);
      LzPackedEntry entry;
      entry.bytes = fromDisk.bytes;
      entry.streamHeaderFlag = fromDisk.header.streamHeaderFlag;
      entry.dictionaryIndex = (fromDisk.header.flags >> 8) & 15;
      entry.dataCrc = fromDisk.header.dataCrc;
      EXPECT_TRUE(trip.Decode(entry, file.size(), solid) == file);
    }
    return flag;
  }

  ScratchFolder scratch_{"lzpieces"};
  std::uint32_t files_ = 0;
};

TEST_F(LzFilePackerTest, EachKindOfFileInPiecesAsFromMemory) {
  Bytes text = WordText(150000, 3);
  // A long run straddles several chunk ends: one match crosses them all.
  std::fill(text.begin() + 60000, text.begin() + 140000, 'z');
  Bytes noCallForm = CallCode(100000, 6);
  // An operand whose stored form the decoder cannot give back (F - P), late
  // in the file: the pieces read before packing must find it and drop E8.
  noCallForm[90000] = 0xE8;
  PutLe(noCallForm, 90001, static_cast<std::uint32_t>(noCallForm.size() - 90000), 4);
  const struct {
    const char* name;
    Bytes data;
    std::uint8_t filtered;  // the content gets a filter header
  } cases[] = {
      {"text", text, 0},
      {"x86 code", CallCode(150000, 5), 1},
      {"x86 code without E8", noCallForm, 0},
      {"wave", Wave(40000), 1},
      {"bitmap", Bitmap(333, 150), 1},
      {"random, stored", RandomBytes(70000, 7), 0},
      {"empty", Bytes{}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ExpectPiecesMatchMemory({c.data}, 5, false), c.filtered);
    EXPECT_EQ(ExpectPiecesMatchMemory({c.data}, 1, false), c.filtered);
  }
}

TEST_F(LzFilePackerTest, SolidRunInPiecesStartsEveryChunkWhereTheDecoderDoes) {
  // Odd sizes, so every file after the first begins inside the window and its
  // first piece ends at the window's end.
  ExpectPiecesMatchMemory({WordText(12345, 1), CallCode(70001, 2), Wave(20011), Bitmap(101, 99), WordText(50000, 3)},
                          4, true);
}

TEST_F(LzFilePackerTest, SpoolHoldsBytesInMemoryThenInAFile) {
  const std::string beside = scratch_.Path("archive");
  for (const std::size_t limit : {std::size_t{1} << 20, std::size_t{100}}) {
    PackedSpool spool(beside, limit);
    Bytes expected;
    for (std::uint32_t i = 0; i < 5; ++i) {
      Bytes part = RandomBytes(77 + 50 * i, i);
      expected.insert(expected.end(), part.begin(), part.end());
      ASSERT_EQ(spool.Append(part), kResultOk);
      EXPECT_TRUE(part.empty());
    }
    EXPECT_EQ(spool.Spilled(), limit == 100);
    EXPECT_EQ(spool.Size(), expected.size());
    for (int reading = 0; reading < 2; ++reading) {
      ASSERT_EQ(spool.StartReading(), kResultOk);
      Bytes back(expected.size() + 10);
      std::size_t have = 0;
      for (std::int64_t n; (n = spool.Read(back.data() + have, 64)) > 0;) have += static_cast<std::size_t>(n);
      back.resize(have);
      EXPECT_TRUE(back == expected);
    }
    spool.Clear();
    EXPECT_EQ(spool.Size(), 0u);
    EXPECT_EQ(IsExistingFile((beside + ".~lbx").c_str()), 0);  // the temporary file went
  }
}

}  // namespace
}  // namespace lbx::test
