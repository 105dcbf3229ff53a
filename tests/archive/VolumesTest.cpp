// Volume sets: files split across volume files, the volume chain with its
// naming rule, missing volumes with and without OnNextVolume.
#include <gtest/gtest.h>

#include "ArchiveTestSupport.h"
#include "packer/lz/LzFilePacker.h"
#include "archive/FormatConstants.h"

namespace lbx {
namespace {

using namespace archivetest;

class Volumes : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(scratch.Ok());
    first = scratch / "set.lbx";
    ArchiveWriterOptions options;
    options.volumeSize = 1000;
    WriteArchive(
        first, options,
        [&](ArchiveWriter& w) {
          ASSERT_EQ(w.AddStoredFile(File("small.txt"), ToBytes("small")), kResultOk);
          ASSERT_EQ(w.AddStoredFile(File("big.bin"), big), kResultOk);
          ASSERT_EQ(w.AddStoredFile(File("tail.txt"), ToBytes("tail")), kResultOk);
        },
        &volumes);
    ASSERT_GE(volumes.size(), 3u);
  }
  std::string Out(const std::string& name = "") const { return name.empty() ? scratch / "out" : scratch / ("out\\" + name); }

  ScratchFolder scratch;
  ExtractorHarness h;
  std::string first;
  std::vector<std::string> volumes;
  const Bytes big = Pattern(2500, 11);
};

TEST_F(Volumes, SplitFileIsReadAsOneStream) {
  EXPECT_EQ(volumes[1], scratch / "set.001");
  ASSERT_EQ(h.Open(first), kResultOk);
  ASSERT_EQ(h.Extract(Out()), kResultOk);
  EXPECT_EQ(ReadWholeFile(Out("big.bin")), big);
  EXPECT_EQ(ReadWholeFile(Out("tail.txt")), ToBytes("tail"));
  ASSERT_EQ(h.recorder.fileDones.size(), 3u);  // one report for the split file
  EXPECT_EQ(h.recorder.fileDones[1].result, kResultOk);
  // Every volume is announced; the split file counts in the first only.
  ASSERT_EQ(h.recorder.totals.size(), volumes.size());
  EXPECT_EQ(h.recorder.totals[0].total, 5u + big.size());
  for (const TotalSize& total : h.recorder.totals) EXPECT_EQ(total.mode, kTotalExtractMultiVolume);
  std::uint64_t all = 0;
  for (const TotalSize& total : h.recorder.totals) all += total.total;
  EXPECT_EQ(all, 5u + big.size() + 4u);
  h.extractor.Close();

  ASSERT_EQ(h.Open(first), kResultOk);
  h.recorder.totals.clear();
  EXPECT_EQ(h.Test(), kResultOk);
  EXPECT_EQ(h.recorder.totals[0].mode, kTotalTestMultiVolume);
}

TEST_F(Volumes, ListingMergesTheParts) {
  ASSERT_EQ(h.Open(first), kResultOk);
  ArchiveInfo info{};
  ASSERT_EQ(h.List({}, &info), kResultOk);
  ASSERT_EQ(h.ListedNames(), (std::vector<std::string>{"small.txt", "big.bin", "tail.txt"}));
  EXPECT_EQ(h.entries[1].record.packedSize, big.size());
  EXPECT_EQ(std::uint64_t{info.packedTotal}, 5u + big.size() + 4u);
  EXPECT_EQ(info.multiVolume, 1u);
  // The parts of a file that is not listed do not count towards another item.
  ASSERT_EQ(h.List({"small.txt"}), kResultOk);
  ASSERT_EQ(h.entries.size(), 1u);
  EXPECT_EQ(h.entries[0].record.packedSize, 5u);
}

TEST_F(Volumes, MissingVolumeWithoutCallbackEndsWith28149) {
  ASSERT_TRUE(platform::DeleteFile(volumes[1].c_str()));
  h.customize = [](ExtractCallbacks& callbacks) { callbacks.onNextVolume.function = nullptr; };
  ASSERT_EQ(h.Open(first), kResultOk);
  EXPECT_EQ(h.Extract(Out()), kResultVolumeNeeded);
  EXPECT_TRUE(Exists(Out("small.txt")));
  EXPECT_FALSE(Exists(Out("big.bin")));  // the partly written file is removed
  h.extractor.Close();
  // A listing stops quietly where the volumes end.
  ASSERT_EQ(h.Open(first), kResultOk);
  EXPECT_EQ(h.List(), kResultOk);
  EXPECT_EQ(h.ListedNames(), (std::vector<std::string>{"small.txt", "big.bin"}));
}

TEST_F(Volumes, MissingVolumeIsLookedForWhereTheUserSays) {
  const std::string elsewhere = scratch / "elsewhere";
  ASSERT_TRUE(platform::CreateDirectory(elsewhere.c_str()));
  // The volumes after the first move; the chain goes on in the folder where
  // the user found the missing one.
  for (std::size_t i = 1; i < volumes.size(); ++i) {
    const std::string name = volumes[i].substr(scratch.Path().size() + 1);
    ASSERT_TRUE(platform::MoveFile(volumes[i].c_str(), (elsewhere + "\\" + name).c_str()));
  }
  // The first answer names a folder without the volume: asked again.
  h.recorder.volumeFolders = {scratch.Path(), elsewhere};
  ASSERT_EQ(h.Open(first), kResultOk);
  ASSERT_EQ(h.Extract(Out()), kResultOk);
  EXPECT_EQ(ReadWholeFile(Out("big.bin")), big);
  ASSERT_EQ(h.recorder.volumeQueries.size(), 2u);
  EXPECT_EQ(h.recorder.volumeQueries[0].first, volumes[1]);
  EXPECT_EQ(h.recorder.volumeQueries[0].second, 2u);  // the first file is disk 1
  EXPECT_EQ(h.recorder.volumeQueries[1].first, scratch / "set.001");
  h.extractor.Close();

  // A refusal ends the pass.
  h.recorder = Recorder{};
  RemoveTree(Out());
  ASSERT_EQ(h.Open(first), kResultOk);
  EXPECT_EQ(h.Extract(Out()), kResultCancelled);
  EXPECT_FALSE(Exists(Out("big.bin")));
}

TEST_F(Volumes, LaterVolumeIsNotTheStartOfAPass) {
  ASSERT_EQ(h.Open(volumes[1]), kResultOk);  // Open itself accepts a continuation
  EXPECT_EQ(h.Extract(Out()), kResultNotFirstVolume);
  h.extractor.Close();
  ASSERT_EQ(h.Open(volumes[1]), kResultOk);
  EXPECT_EQ(h.List(), kResultNotFirstVolume);
}

// Volumes built block by block, so that every part can carry its own CRC.
class HandMadeVolumes : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(scratch.Ok()); }

  std::string VolumeName(std::size_t i) const {
    return i == 0 ? scratch / "hand.lbx" : scratch / ("hand.00" + std::to_string(i));
  }
  // The header of part i of n of a file of unpackedSize bytes: the flags say
  // where it continues, the CRC is the whole file's on the last part only.
  static Bytes PartHeader(std::size_t i, std::size_t n, std::size_t partSize, std::size_t unpackedSize,
                          std::uint32_t lastCrc, std::uint8_t method = 0, std::uint16_t flags = 0) {
    FileHeaderFields header;
    header.name = "joined.txt";
    header.method = method;
    header.packedSize = partSize;
    header.unpackedSize = unpackedSize;
    header.flags = flags;
    if (i > 0) header.flags |= format::kFileContinuedFromPrevious;
    if (i + 1 < n) header.flags |= format::kFileContinuesInNext;
    header.dataCrc = i + 1 < n ? 0x11111111u * static_cast<std::uint32_t>(i + 1) : lastCrc;
    return BuildFileHeader(header);
  }
  // Volume i of n around the given groups.
  void WriteVolume(std::size_t i, std::size_t n, const Bytes& groups) {
    const std::uint16_t mainFlags = format::kMainMultiVolume | (i + 1 == n ? format::kMainLastVolume : 0);
    ASSERT_TRUE(WriteWholeFile(VolumeName(i), Concat({BuildMainHeader(mainFlags), groups, BuildEndBlock()})));
  }
  // One stored file split into the given parts, one per volume.
  void WriteParts(const std::vector<Bytes>& parts, std::uint32_t lastCrc) {
    std::size_t total = 0;
    for (const Bytes& part : parts) total += part.size();
    for (std::size_t i = 0; i < parts.size(); ++i) {
      WriteVolume(i, parts.size(), Concat({PartHeader(i, parts.size(), parts[i].size(), total, lastCrc), parts[i]}));
    }
  }
  void Write(std::uint32_t lastCrc) { WriteParts({ToBytes("abc"), ToBytes("def"), ToBytes("ghi")}, lastCrc); }

  ScratchFolder scratch;
  ExtractorHarness h;
};

TEST_F(HandMadeVolumes, TheCrcOfTheLastPartDecides) {
  Write(RawCrc(ToBytes("abcdefghi")));
  ASSERT_EQ(h.Open(scratch / "hand.lbx"), kResultOk);
  ASSERT_EQ(h.Extract(scratch / "out"), kResultOk);
  EXPECT_EQ(ReadWholeFile(scratch / "out\\joined.txt"), ToBytes("abcdefghi"));
  h.extractor.Close();
  Write(RawCrc(ToBytes("abcdefghi")) ^ 1);
  ASSERT_EQ(h.Open(scratch / "hand.lbx"), kResultOk);
  EXPECT_EQ(h.Extract(scratch / "out2"), kResultCrcMismatch);
}

TEST_F(HandMadeVolumes, APartCutShortIsDamage) {
  Write(RawCrc(ToBytes("abcdefghi")));
  // The second volume ends in the middle of its part.
  Bytes second = ReadWholeFile(scratch / "hand.001");
  second.resize(second.size() - 7 - 2);
  ASSERT_TRUE(WriteWholeFile(scratch / "hand.001", second));
  ASSERT_EQ(h.Open(scratch / "hand.lbx"), kResultOk);
  EXPECT_EQ(h.Extract(scratch / "out"), kResultInvalidData);
  EXPECT_FALSE(Exists(scratch / "out\\joined.txt"));
}

TEST_F(HandMadeVolumes, AVolumeWithoutThePartIsDamage) {
  Write(RawCrc(ToBytes("abcdefghi")));
  ASSERT_TRUE(WriteWholeFile(scratch / "hand.001",
                             Concat({BuildMainHeader(format::kMainMultiVolume), BuildEndBlock()})));
  ASSERT_EQ(h.Open(scratch / "hand.lbx"), kResultOk);
  EXPECT_EQ(h.Extract(scratch / "out"), kResultInvalidData);
}

TEST_F(HandMadeVolumes, PartsOfAnyLength) {
  // Empty parts, and a part that ends where a read of the stored copy ends.
  const std::vector<std::vector<Bytes>> sets = {{{}, ToBytes("abc"), ToBytes("def")},
                                                {ToBytes("abc"), {}, ToBytes("def")},
                                                {ToBytes("abc"), {}},
                                                {Pattern(65536, 3), ToBytes("xyz")}};
  int n = 0;
  for (const std::vector<Bytes>& parts : sets) {
    SCOPED_TRACE(n);
    Bytes whole;
    for (const Bytes& part : parts) whole.insert(whole.end(), part.begin(), part.end());
    for (std::size_t i = 0; i < 3; ++i) platform::DeleteFile(VolumeName(i).c_str());
    WriteParts(parts, RawCrc(whole));
    const std::string out = scratch / ("out" + std::to_string(n++));
    ASSERT_EQ(h.Open(VolumeName(0)), kResultOk);
    EXPECT_EQ(h.Extract(out), kResultOk);
    EXPECT_EQ(ReadWholeFile(out + "\\joined.txt"), whole);
    h.extractor.Close();
  }
}

TEST_F(HandMadeVolumes, DataGoOnOnlyInTheContinuationOfTheSameEntry) {
  auto stored = [](const std::string& name, const std::string& data, std::uint16_t flags) {
    FileHeaderFields header;
    header.name = name;
    header.flags = flags;
    header.packedSize = data.size();
    header.unpackedSize = data.size();
    header.dataCrc = RawCrc(ToBytes(data));
    return Concat({BuildFileHeader(header), ToBytes(data)});
  };
  DirectoryHeaderFields folderHeader;
  folderHeader.name = "joined.txt";
  const Bytes first = Concat({PartHeader(0, 2, 3, 6, RawCrc(ToBytes("abcdef"))), ToBytes("abc")});
  const std::uint16_t multi = format::kMainMultiVolume;
  const std::uint16_t last = format::kMainMultiVolume | format::kMainLastVolume;
  const struct {
    const char* label;
    std::uint16_t firstFlags;  // of the first volume's main header
    Bytes firstRest;           // behind the part in the first volume
    bool second;               // a second volume exists
    Bytes secondGroups;
  } cases[] = {
      // The flag where no volume follows: the next entry's data are not the rest.
      {"single volume", 0, stored("next.txt", "def", 0), false, {}},
      {"last volume", last, stored("next.txt", "def", 0), false, {}},
      {"another file first", multi, {}, true, stored("other.txt", "def", 0)},
      {"same name, no continuation flag", multi, {}, true, stored("joined.txt", "def", 0)},
      {"continuation of another file", multi, {}, true,
       stored("other.txt", "def", format::kFileContinuedFromPrevious)},
      {"a folder", multi, {}, true, Concat({BuildDirectoryHeader(folderHeader)})},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    platform::DeleteFile(VolumeName(1).c_str());
    ASSERT_TRUE(WriteWholeFile(VolumeName(0), Concat({BuildMainHeader(c.firstFlags), first, c.firstRest,
                                                       BuildEndBlock()})));
    if (c.second) WriteVolume(1, 2, c.secondGroups);
    const std::string out = scratch / ("out" + std::to_string(n++));
    ASSERT_EQ(h.Open(VolumeName(0)), kResultOk);
    EXPECT_EQ(h.Extract(out), kResultInvalidData);
    EXPECT_FALSE(Exists(out + "\\joined.txt"));
    EXPECT_FALSE(Exists(out + "\\next.txt"));
    h.extractor.Close();
    ASSERT_EQ(h.Open(VolumeName(0)), kResultOk);
    EXPECT_EQ(h.Test(), kResultInvalidData);
    h.extractor.Close();
  }

  // A later part met without its beginning: the first volume's file ended.
  ASSERT_TRUE(WriteWholeFile(VolumeName(0), Concat({BuildMainHeader(multi), stored("one.txt", "abc", 0),
                                                     BuildEndBlock()})));
  WriteVolume(1, 2, stored("joined.txt", "def", format::kFileContinuedFromPrevious));
  ASSERT_EQ(h.Open(VolumeName(0)), kResultOk);
  EXPECT_EQ(h.Extract(scratch / "orphan"), kResultInvalidData);
  EXPECT_EQ(ReadWholeFile(scratch / "orphan\\one.txt"), ToBytes("abc"));
  EXPECT_FALSE(Exists(scratch / "orphan\\joined.txt"));
}

TEST_F(HandMadeVolumes, ADecoderDoneBeforeTheLastPartStillChecksIt) {
  // An LZ stream followed by bytes that its decoder never reads, so that the
  // decoder is done within the first part.
  const Bytes content = ToBytes(std::string(3000, 'x') + "the end");
  FileHeaderFields packedHeader;
  Bytes packed;
  LzFilePacker packer(3, 5, 0, content.size(), content.size(), false);
  ASSERT_EQ(packer.PackBytes(content, packedHeader, &packed), kResultOk);
  ASSERT_NE(packedHeader.method, 0);
  packed.resize(packed.size() + 40000, 0);
  for (std::uint32_t lastCrc : {RawCrc(content), RawCrc(content) ^ 1}) {
    for (std::size_t i = 0; i < 2; ++i) {
      const Bytes data = i == 0 ? packed : ToBytes("z");
      FileHeaderFields header = packedHeader;
      header.name = "joined.txt";
      header.packedSize = data.size();
      header.flags = static_cast<std::uint16_t>(packedHeader.flags | (i == 0 ? format::kFileContinuesInNext
                                                                                : format::kFileContinuedFromPrevious));
      header.dataCrc = i == 0 ? 0 : lastCrc;
      WriteVolume(i, 2, Concat({BuildFileHeader(header), data}));
    }
    const std::string out = scratch / ("out" + std::to_string(lastCrc & 1));
    ASSERT_EQ(h.Open(VolumeName(0)), kResultOk);
    EXPECT_EQ(h.Extract(out), lastCrc == RawCrc(content) ? kResultOk : kResultCrcMismatch);
    EXPECT_EQ(Exists(out + "\\joined.txt"), lastCrc == RawCrc(content));
    h.extractor.Close();
  }
  // And the part it did not read must still be the continuation.
  WriteVolume(1, 2, Concat({PartHeader(0, 1, 1, 1, RawCrc(ToBytes("z"))), ToBytes("z")}));
  ASSERT_EQ(h.Open(VolumeName(0)), kResultOk);
  EXPECT_EQ(h.Extract(scratch / "out2"), kResultInvalidData);
}

}  // namespace
}  // namespace lbx
