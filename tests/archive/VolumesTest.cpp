// Volume sets: files split across volume files, the volume chain with its
// naming rule, missing volumes with and without OnNextVolume.
#include <gtest/gtest.h>

#include "ArchiveTestSupport.h"
#include "packer/BlockFormat.h"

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

// Three volumes built block by block, so that every part can carry its own CRC.
class HandMadeVolumes : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(scratch.Ok()); }

  void Write(std::uint32_t lastCrc) {
    const char* parts[] = {"abc", "def", "ghi"};
    for (int i = 0; i < 3; ++i) {
      FileHeaderFields header;
      header.name = "joined.txt";
      header.packedSize = 3;
      header.unpackedSize = 9;
      header.flags = 0;
      if (i > 0) header.flags |= format::kFileContinuedFromPrevious;
      if (i < 2) header.flags |= format::kFileContinuesInNext;
      header.dataCrc = i < 2 ? 0x11111111u * (i + 1) : lastCrc;
      std::uint16_t mainFlags = format::kMainMultiVolume | (i == 2 ? format::kMainLastVolume : 0);
      const Bytes file = Concat({BuildMainHeader(mainFlags), BuildFileHeader(header), ToBytes(parts[i]), BuildEndBlock()});
      const std::string name = i == 0 ? scratch / "hand.lbx" : scratch / ("hand.00" + std::to_string(i));
      ASSERT_TRUE(WriteWholeFile(name, file));
    }
  }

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

}  // namespace
}  // namespace lbx
