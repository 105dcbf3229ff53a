/*
 * Writes archives into a scratch folder through ArchiveWriter, reads the files back whole and
 * takes them apart with WalkArchive, so the checks fall on the bytes on disk and not on the
 * writer's own state. The usual order of calls is Create, then the Add calls, then Finish. Commit
 * follows where temporary files are used, and Abandon drops the output. A failed Add is
 * remembered, and Finish reports it again. Later tests build on the same sizes (a 25-byte main
 * header, a 7-byte end block, headers that grow with the name) to predict where volumes split and
 * how a stage changes the stored blocks.
 */
#include "packer/ArchiveWriter.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "ArchiveWalk.h"
#include "ScratchFolder.h"
#include "crypto/Crc32.h"

namespace lbx {
namespace {

using test::WalkArchive;
using test::WalkedArchive;
using test::WalkedGroup;
using Bytes = std::vector<std::uint8_t>;

Bytes Text(const std::string& text) { return Bytes(text.begin(), text.end()); }

// Repeatable test data from a linear congruential generator with unsigned wrap-around. Each byte
// comes from bits 16 to 23 because the low bits of such a generator repeat after very few steps.
// Seed 1 steps to 0x41C67EA6, so its first byte is 0xC6. Different seeds give different streams,
// which exposes parts joined to the wrong file.
Bytes Pattern(std::size_t size, std::uint32_t seed) {
  Bytes bytes(size);
  for (std::size_t i = 0; i < size; ++i) {
    seed = seed * 1103515245u + 12345u;
    bytes[i] = static_cast<std::uint8_t>(seed >> 16);
  }
  return bytes;
}

// The CRC register as headers store it: started at all ones and not inverted at the end. An empty
// vector may hand out a null pointer, for which Crc32Update returns 0, so the untouched start
// value is returned directly.
std::uint32_t RawCrc(const Bytes& bytes) {
  if (bytes.empty()) return 0xFFFFFFFFu;  // Crc32Update takes a null pointer for 0
  return Crc32Update(0xFFFFFFFFu, bytes.data(), static_cast<std::uint32_t>(bytes.size()));
}

// The group must come from a walk over this same buffer, since the range is not checked against
// its end. dataOffset counts from the start of the file, leading bytes included.
Bytes DataOf(const Bytes& file, const WalkedGroup& group) {
  return Bytes(file.begin() + static_cast<std::ptrdiff_t>(group.dataOffset),
               file.begin() + static_cast<std::ptrdiff_t>(group.dataOffset + group.dataSize));
}

// Sets only the name. AddStoredFile works out method, sizes and CRC from the data, whereas tests
// that use AddFile fill in the header fields themselves.
FileEntry File(const std::string& name) {
  FileEntry entry;
  entry.header.name = name;
  return entry;
}

FolderEntry Folder(const std::string& name) {
  FolderEntry entry;
  entry.header.name = name;
  return entry;
}

class ArchiveWriterTest : public testing::Test {
 protected:
  // A fatal failure in SetUp keeps gtest from running the test body, so no test writes without its
  // folder.
  void SetUp() override { ASSERT_TRUE(scratch_.Ok()); }
  std::string Path(const std::string& name) const { return scratch_.Path(name); }

  test::ScratchFolder scratch_{"lbx-writer-"};
};

// Puts one group of each kind behind foreign leading bytes and checks the header fields at their
// byte offsets.
TEST_F(ArchiveWriterTest, GroupsFollowEachOtherAsTheFormatReadsThem) {
  ArchiveWriterOptions options;
  // These bytes must come through unchanged, and the walk below therefore starts at offset 100.
  options.leadingBytes = Bytes(100, 0xCC);
  options.comment = CommentText::Ansi("archive note");
  ArchiveWriter writer;
  ASSERT_EQ(writer.Create(Path("a.lbx"), options), kResultOk);
  ASSERT_EQ(writer.AddFolder(Folder("docs")), kResultOk);

  FileEntry file = File("docs\\a.txt");
  file.header.dosDateTime = 0x5A2B3C4D;
  file.header.attributes = 0x21;
  file.chained.push_back(ExactTimesBlock({1, 2}, {3, 4}, {5, 6}));
  file.chained.push_back(TaggedBlock("DSLB", {9, 9}));
  // The caller sets the "follows" flag on what is the last chained block. The writer has to clear
  // it, or a reader would take the aux block after it for another chained one.
  file.chained.push_back(ChainedBlock{'Q', format::kChainedBlockFollows, Text("other")});
  file.comment = CommentText::Oem("entry note");
  ASSERT_EQ(writer.AddStoredFile(file, Text("hello")), kResultOk);
  ASSERT_EQ(writer.AddAuxData(0, 7, 3, 1, Text("area")), kResultOk);
  const ByteVector unknown = BuildBlock('Z', 0, Text("skip me"));
  ASSERT_EQ(writer.AddBlock(unknown), kResultOk);
  ASSERT_EQ(writer.Finish(), kResultOk);

  const Bytes bytes = test::ReadWholeFile(Path("a.lbx"));
  ASSERT_EQ(Bytes(bytes.begin(), bytes.begin() + 100), Bytes(100, 0xCC));
  const WalkedArchive archive = WalkArchive(bytes, 100);
  ASSERT_EQ(archive.error, "");
  EXPECT_EQ(archive.main.bytes.size(), 25u);
  EXPECT_EQ(archive.main.flags, format::kMainComment);
  ASSERT_TRUE(archive.comment.has_value());
  // A comment block has 13 bytes of header, and the text fills the rest.
  EXPECT_EQ(Bytes(archive.comment->bytes.begin() + 13, archive.comment->bytes.end()), Text("archive note"));
  // Folder, file, aux data and the unknown block. The archive comment and the end block are not
  // counted as groups.
  ASSERT_EQ(archive.groups.size(), 4u);

  const WalkedGroup& folder = archive.groups[0];
  EXPECT_EQ(folder.head.type, 'V');
  EXPECT_EQ(folder.head.flags, 0);
  EXPECT_EQ(folder.name, "docs");
  EXPECT_EQ(folder.Field32(7), platform::kAttributeDirectory);

  const WalkedGroup& entry = archive.groups[1];
  EXPECT_EQ(entry.head.type, 'D');
  EXPECT_EQ(entry.head.flags, format::kChainedBlockFollows | format::kEntryComment);
  EXPECT_EQ(entry.name, "docs\\a.txt");
  EXPECT_EQ(entry.head.bytes[11], 20);  // version
  EXPECT_EQ(entry.head.bytes[12], 0);   // method
  // The standard CRC-32 of "hello" is 0x3610A686. The header holds its complement, the raw
  // register.
  EXPECT_EQ(entry.Field32(13), 0xC9EF5979u);
  EXPECT_EQ(entry.Field32(17), 0x21u);
  EXPECT_EQ(entry.Field32(21), 0x5A2B3C4Du);
  EXPECT_EQ(entry.UnpackedSize(), 5u);
  ASSERT_EQ(entry.chained.size(), 3u);
  EXPECT_EQ(std::string(entry.chained[0].bytes.begin() + 7, entry.chained[0].bytes.begin() + 11), "PHLB");
  // The first two bytes are compared with themselves and so left out of the check. Behind them
  // come the type, the flags and the block size, both little-endian 16-bit: 7 header bytes, 4 of
  // tag and 2 of payload make 13.
  EXPECT_EQ(entry.chained[1].bytes, (Bytes{entry.chained[1].bytes[0], entry.chained[1].bytes[1], 'I', 0x00, 0x80,
                                          13, 0, 'D', 'S', 'L', 'B', 9, 9}));
  EXPECT_EQ(entry.chained[0].flags, format::kChainedBlockFollows);
  EXPECT_EQ(entry.chained[2].type, 'Q');
  EXPECT_EQ(entry.chained[2].flags, 0) << "the last chained block announces no further one";
  ASSERT_TRUE(entry.comment.has_value());
  EXPECT_EQ(entry.comment->flags, format::kCommentOem);
  EXPECT_EQ(DataOf(bytes, entry), Text("hello"));

  const WalkedGroup& aux = archive.groups[2];
  EXPECT_EQ(aux.head.type, 'X');
  // 518 bytes of data are stored for an area of 4, so the writer has to fill up the other 514 with
  // zeros.
  EXPECT_EQ(aux.dataSize, 2u * (256 + 3));
  Bytes area = Text("area");
  area.resize(aux.dataSize, 0);
  EXPECT_EQ(DataOf(bytes, aux), area);

  // A block the writer does not interpret is copied byte for byte, including the header that
  // BuildBlock gave it.
  EXPECT_EQ(archive.groups[3].head.bytes, unknown);
  EXPECT_TRUE(archive.endBlock);
  // Nothing may follow the end block.
  EXPECT_EQ(archive.endOffset, bytes.size());
}

// The same text goes in as archive comment and as folder comment, and both must be stored with the
// same flags and bytes. UTF-16 is stored low byte first, so U+20AC becomes AC 20.
TEST_F(ArchiveWriterTest, CommentsInTheThreeEncodings) {
  const struct {
    CommentText comment;
    std::uint16_t flags;
    Bytes stored;
  } cases[] = {
      {CommentText::Ansi("caf\xE9"), 0, {'c', 'a', 'f', 0xE9}},
      {CommentText::Oem("caf\x82"), format::kCommentOem, {'c', 'a', 'f', 0x82}},
      {CommentText::Utf16(u"caf\u00E9\u20AC"), format::kCommentUtf16, {'c', 0, 'a', 0, 'f', 0, 0xE9, 0, 0xAC, 0x20}},
  };
  for (const auto& c : cases) {
    ArchiveWriterOptions options;
    options.comment = c.comment;
    ArchiveWriter writer;
    ASSERT_EQ(writer.Create(Path("c.lbx"), options), kResultOk);
    FolderEntry folder = Folder("f");
    folder.comment = c.comment;
    ASSERT_EQ(writer.AddFolder(folder), kResultOk);
    ASSERT_EQ(writer.Finish(), kResultOk);

    const WalkedArchive archive = WalkArchive(test::ReadWholeFile(Path("c.lbx")));
    ASSERT_EQ(archive.error, "");
    ASSERT_TRUE(archive.comment.has_value());
    ASSERT_EQ(archive.groups.size(), 1u);
    ASSERT_TRUE(archive.groups[0].comment.has_value());
    EXPECT_EQ(archive.groups[0].head.flags, format::kEntryComment);
    for (const test::WalkedBlock* block : {&*archive.comment, &*archive.groups[0].comment}) {
      EXPECT_EQ(block->type, 'C');
      EXPECT_EQ(block->flags, c.flags);
      EXPECT_EQ(Bytes(block->bytes.begin() + 13, block->bytes.end()), c.stored);
    }
  }
}

// The limit of 8192 bytes covers the whole block: 13 header bytes and 8179 characters just fit,
// and one character more is refused. Create reports it for the archive comment, the Add call for
// an entry comment.
TEST_F(ArchiveWriterTest, CommentsBeyondTheReadersLimitAreRefused) {
  ArchiveWriterOptions longest;
  longest.comment = CommentText::Ansi(std::string(8192 - 13, 'x'));
  ArchiveWriter fits;
  EXPECT_EQ(fits.Create(Path("fits.lbx"), longest), kResultOk);
  EXPECT_EQ(fits.Finish(), kResultOk);

  ArchiveWriterOptions tooLong;
  tooLong.comment = CommentText::Ansi(std::string(8192 - 12, 'x'));
  ArchiveWriter refused;
  EXPECT_EQ(refused.Create(Path("long.lbx"), tooLong), kResultInvalidArgument);

  ArchiveWriter entry;
  ASSERT_EQ(entry.Create(Path("entry.lbx"), {}), kResultOk);
  FileEntry file = File("a");
  file.comment = tooLong.comment;
  EXPECT_EQ(entry.AddStoredFile(file, Text("x")), kResultInvalidArgument);
  EXPECT_EQ(entry.Finish(), kResultInvalidArgument) << "the first failure stays";
}

// The solid flag says that a file depends on the one before it. In the solid archive "a" has no
// predecessor, "f" is a folder and "c" opts out, so these three stay unmarked. "d" is marked again
// because it continues the run that "c" began. Without the archive option no group is marked.
TEST_F(ArchiveWriterTest, SolidRunsAreMarkedOnEveryFileAfterTheFirst) {
  for (const bool solid : {true, false}) {
    ArchiveWriterOptions options;
    options.solid = solid;
    ArchiveWriter writer;
    ASSERT_EQ(writer.Create(Path("s.lbx"), options), kResultOk);
    ASSERT_EQ(writer.AddStoredFile(File("a"), Text("1")), kResultOk);
    ASSERT_EQ(writer.AddStoredFile(File("b"), Text("2")), kResultOk);
    ASSERT_EQ(writer.AddFolder(Folder("f")), kResultOk);
    FileEntry restart = File("c");
    restart.solid = false;
    ASSERT_EQ(writer.AddStoredFile(restart, Text("3")), kResultOk);
    ASSERT_EQ(writer.AddStoredFile(File("d"), Text("4")), kResultOk);
    ASSERT_EQ(writer.Finish(), kResultOk);

    const WalkedArchive archive = WalkArchive(test::ReadWholeFile(Path("s.lbx")));
    ASSERT_EQ(archive.error, "");
    EXPECT_EQ(archive.main.flags, solid ? format::kMainSolid : 0);
    const bool expected[] = {false, solid, false, false, solid};
    ASSERT_EQ(archive.groups.size(), 5u);
    for (std::size_t i = 0; i < 5; ++i) {
      EXPECT_EQ((archive.groups[i].head.flags & format::kFileSolid) != 0, expected[i])
          << archive.groups[i].name << (solid ? " in a solid archive" : "");
    }
  }
}

// AddFile takes data that is already packed and keeps the caller's header values, even a CRC that
// has nothing to do with the four bytes given.
TEST_F(ArchiveWriterTest, PackedEntriesKeepTheirFieldsAndGetWideSizesWhenNeeded) {
  ArchiveWriter writer;
  ASSERT_EQ(writer.Create(Path("m.lbx"), {}), kResultOk);
  const Bytes packed = {1, 2, 3, 4};
  FileEntry entry = File("big.bin");
  entry.header.method = 3;
  entry.header.streamHeaderFlag = 1;
  entry.header.creatorByte = 2;
  entry.header.dataCrc = 0xDEADBEEFu;
  // 5 GiB does not fit in 32 bits, so the writer must add the large-sizes flag although the packed
  // size is only 4. The small second entry must not get it.
  entry.header.unpackedSize = 5ull << 30;
  entry.header.packedSize = packed.size();
  // Caller bits stay; a continuation bit set by the caller is the writer's to decide.
  entry.header.flags = format::DictionaryFlags(5) | format::kFileAes256 | format::kEntrySigned |
                       format::kFileContinuesInNext;
  MemoryDataSource source(packed);
  ASSERT_EQ(writer.AddFile(entry, source), kResultOk);
  ASSERT_EQ(writer.AddStoredFile(File("small"), Text("x")), kResultOk);
  ASSERT_EQ(writer.Finish(), kResultOk);

  const Bytes bytes = test::ReadWholeFile(Path("m.lbx"));
  const WalkedArchive archive = WalkArchive(bytes);
  ASSERT_EQ(archive.error, "");
  ASSERT_EQ(archive.groups.size(), 2u);
  const WalkedGroup& big = archive.groups[0];
  // The continuation bit is gone and the large-sizes bit is new; the other caller bits are
  // unchanged.
  EXPECT_EQ(big.head.flags, format::DictionaryFlags(5) | format::kFileAes256 | format::kEntrySigned |
                                format::kFileLargeSizes);
  EXPECT_EQ(big.name, "big.bin");
  EXPECT_EQ(big.UnpackedSize(), 5ull << 30);
  EXPECT_EQ(big.Field32(13), 0xDEADBEEFu);
  EXPECT_EQ(big.head.bytes[7], 1);
  EXPECT_EQ(big.head.bytes[10], 2);
  EXPECT_EQ(big.head.bytes[12], 3);
  EXPECT_EQ(DataOf(bytes, big), packed);
  EXPECT_EQ(archive.groups[1].head.flags & format::kFileLargeSizes, 0);
}

// One part of a file as found in a volume.
struct Part {
  // Index into the list of volumes, 0 for the file with the archive's own name.
  std::size_t volume;
  // Position among the groups of that volume; 0 is the first one.
  std::size_t group;
  WalkedGroup walked;
};

// The limit applies to each volume file as a whole, headers and end block included. A file's index
// in fileSizes gives both its name and its Pattern seed.
struct VolumeCase {
  std::uint64_t volumeSize;
  std::vector<std::size_t> fileSizes;
};

class VolumeSplitTest : public ArchiveWriterTest, public testing::WithParamInterface<VolumeCase> {};

// A continuation of "file0" has a 40-byte header, so in a 600-byte volume 600 - 25 - 40 - 7 = 528
// bytes are left for data. The first part holds less because it also carries the chained block.
// 5000 bytes thus need at least ten volumes.
TEST_P(VolumeSplitTest, FilesSplitAcrossVolumesAndJoinAgain) {
  const VolumeCase& c = GetParam();
  ArchiveWriterOptions options;
  options.volumeSize = c.volumeSize;
  ArchiveWriter writer;
  ASSERT_EQ(writer.Create(Path("set.lbx"), options), kResultOk);
  std::vector<Bytes> contents;
  for (std::size_t i = 0; i < c.fileSizes.size(); ++i) {
    contents.push_back(Pattern(c.fileSizes[i], static_cast<std::uint32_t>(i + 1)));
    FileEntry entry = File("file" + std::to_string(i));
    entry.chained.push_back(ExactTimesBlock({1, 1}, {2, 2}, {3, 3}));
    ASSERT_EQ(writer.AddStoredFile(entry, contents.back()), kResultOk) << i;
  }
  ASSERT_EQ(writer.Finish(), kResultOk);

  const std::vector<std::string>& paths = writer.VolumePaths();
  ASSERT_FALSE(paths.empty());
  std::vector<Bytes> volumes;
  std::vector<WalkedArchive> walked;
  for (std::size_t v = 0; v < paths.size(); ++v) {
    char name[32];
    std::snprintf(name, sizeof name, "set.%03zu", v);
    // The first volume keeps the name given to Create; later ones replace the extension by their
    // three-digit index, as in set.001.
    EXPECT_EQ(paths[v], Path(v == 0 ? "set.lbx" : name));
    volumes.push_back(test::ReadWholeFile(paths[v]));
    EXPECT_LE(volumes.back().size(), c.volumeSize) << paths[v];
    walked.push_back(WalkArchive(volumes.back()));
    ASSERT_EQ(walked.back().error, "") << paths[v];
    const bool last = v + 1 == paths.size();
    // The multi-volume flag is expected even when everything fits into one volume, which is then
    // the last one too. No volume but the final one may carry the last-volume flag.
    EXPECT_EQ(walked.back().main.flags, format::kMainMultiVolume | (last ? format::kMainLastVolume : 0));
    EXPECT_TRUE(walked.back().endBlock);
  }

  std::vector<std::vector<Part>> parts(c.fileSizes.size());
  for (std::size_t v = 0; v < walked.size(); ++v) {
    for (std::size_t g = 0; g < walked[v].groups.size(); ++g) {
      const WalkedGroup& group = walked[v].groups[g];
      // Skips the four letters of "file" to get back the index the entry was created with.
      const std::size_t index = std::stoul(group.name.substr(4));
      ASSERT_LT(index, parts.size());
      // The loops run in volume order, so the parts of each file are already in the order in which
      // they must be joined.
      parts[index].push_back({v, g, group});
    }
  }
  for (std::size_t i = 0; i < parts.size(); ++i) {
    SCOPED_TRACE("file" + std::to_string(i));
    ASSERT_FALSE(parts[i].empty());
    Bytes joined;
    for (std::size_t p = 0; p < parts[i].size(); ++p) {
      const Part& part = parts[i][p];
      const std::uint16_t flags = part.walked.head.flags;
      const bool more = p + 1 < parts[i].size();
      EXPECT_EQ((flags & format::kFileContinuedFromPrevious) != 0, p > 0);
      EXPECT_EQ((flags & format::kFileContinuesInNext) != 0, more);
      // The sub-blocks stand with the first part only.
      EXPECT_EQ(part.walked.chained.size(), p == 0 ? 1u : 0u);
      if (p > 0) {
        EXPECT_EQ(part.group, 0u) << "a continuation comes first in its volume";
        EXPECT_EQ(part.volume, parts[i][p - 1].volume + 1);
      }
      if (more) {
        EXPECT_EQ(volumes[part.volume].size(), c.volumeSize) << "a split part fills its volume";
      }
      // Every part states the CRC and unpacked size of the whole file, not of its own piece, so
      // they can be checked only against the joined data.
      EXPECT_EQ(part.walked.Field32(13), RawCrc(contents[i]));
      EXPECT_EQ(part.walked.UnpackedSize(), contents[i].size());
      const Bytes data = DataOf(volumes[part.volume], part.walked);
      // Only a file of length 0 may have a part without data. When a header would fit but no data
      // byte after it, the file has to start in the next volume.
      EXPECT_TRUE(!data.empty() || contents[i].empty()) << "no empty parts";
      joined.insert(joined.end(), data.begin(), data.end());
    }
    EXPECT_EQ(joined, contents[i]);
  }
}

// The second case puts whole files before a split one, and an empty and a short file after it. In
// the third, the data alone would fill exactly three volumes, so the headers force at least a
// fourth.
INSTANTIATE_TEST_SUITE_P(Sizes, VolumeSplitTest,
                         testing::Values(VolumeCase{600, {5000}},               // one file over many volumes
                                         VolumeCase{1000, {100, 100, 3000, 0, 50}},
                                         VolumeCase{4096, {4096 * 3}},
                                         VolumeCase{1 << 20, {10, 20}}));  // fits: a set of one volume

// The first entry shows that the limit of 90 is usable: its 36-byte header leaves 90 - 25 - 7 - 36
// = 22 bytes, enough for "abc". A longer name makes the header too large even for a fresh volume,
// so starting another one would not help.
TEST_F(ArchiveWriterTest, VolumesThatCannotHoldAnEntryAreRefused) {
  ArchiveWriterOptions options;
  options.volumeSize = 90;
  ArchiveWriter writer;
  ASSERT_EQ(writer.Create(Path("tiny.lbx"), options), kResultOk);
  ASSERT_EQ(writer.AddStoredFile(File("a"), Text("abc")), kResultOk);
  // 25 main + 7 end + a 65-byte header leave no byte of data for a 30-character name.
  EXPECT_EQ(writer.AddStoredFile(File(std::string(30, 'n')), Text("abc")), kResultInvalidArgument);
  EXPECT_EQ(writer.Finish(), kResultInvalidArgument);

  ArchiveWriterOptions smaller;
  smaller.volumeSize = 31;  // below main header and end block
  ArchiveWriter none;
  EXPECT_EQ(none.Create(Path("none.lbx"), smaller), kResultInvalidArgument);
}

// The second volume would be called set.001, the name of the first. Create still succeeds because
// the clash arises only once a second volume is needed, and 1000 bytes do not fit into 200.
TEST_F(ArchiveWriterTest, AFirstNameThatALaterVolumeWouldTakeIsRefused) {
  ArchiveWriterOptions options;
  options.volumeSize = 200;
  ArchiveWriter writer;
  ASSERT_EQ(writer.Create(Path("set.001"), options), kResultOk);
  EXPECT_EQ(writer.AddStoredFile(File("a"), Pattern(1000, 3)), kResultInvalidArgument);
}

TEST_F(ArchiveWriterTest, FailuresOfFilesAndSources) {
  ArchiveWriter missingFolder;
  EXPECT_EQ(missingFolder.Create(Path("no\\such\\folder\\a.lbx"), {}), kResultFileAccess);

  ArchiveWriter shortSource;
  ASSERT_EQ(shortSource.Create(Path("short.lbx"), {}), kResultOk);
  const Bytes three = {1, 2, 3};
  MemoryDataSource source(three);
  FileEntry entry = File("a");
  // The header promises one byte more than the source can deliver. The short read must end in an
  // error, as the header would otherwise announce data that is not there.
  entry.header.packedSize = 4;
  EXPECT_EQ(shortSource.AddFile(entry, source), kResultFileAccess);

  ArchiveWriter unopened;
  // Adding before Create is refused as a wrong call, not as a file error.
  EXPECT_EQ(unopened.AddFolder(Folder("f")), kResultInvalidArgument);
}

TEST_F(ArchiveWriterTest, AbandonDeletesEveryVolume) {
  ArchiveWriterOptions options;
  options.volumeSize = 300;
  ArchiveWriter writer;
  ASSERT_EQ(writer.Create(Path("gone.lbx"), options), kResultOk);
  ASSERT_EQ(writer.AddStoredFile(File("a"), Pattern(1000, 9)), kResultOk);
  // A copy, so that the names remain at hand whatever Abandon does to the writer's own list.
  const std::vector<std::string> paths = writer.VolumePaths();
  ASSERT_GT(paths.size(), 2u);
  writer.Abandon();
  for (const std::string& path : paths) EXPECT_EQ(IsExistingFile(path.c_str()), 0) << path;
}

// Both rounds start with old files under all three final names. These must survive Finish, and
// only Commit may replace them.
TEST_F(ArchiveWriterTest, TemporaryFilesReplaceTheOldArchiveOnlyOnCommit) {
  const Bytes old = Text("the old archive");
  const std::vector<std::string> names = {Path("set.lbx"), Path("set.001"), Path("set.002")};
  ArchiveWriterOptions options;
  options.volumeSize = 300;
  options.temporaryFiles = true;
  for (const bool commit : {false, true}) {
    SCOPED_TRACE(commit ? "committed" : "left unfinished");
    for (const std::string& name : names) ASSERT_TRUE(test::WriteWholeFile(name, old));
    // Declared outside the block because the temporary names are checked after the writer is
    // destroyed. In the round without Commit, leaving that block is what has to remove the
    // temporary files.
    std::vector<std::string> written;
    {
      ArchiveWriter writer;
      ASSERT_EQ(writer.Create(names[0], options), kResultOk);
      // Each 300-byte volume has room for 300 - 25 - 36 - 7 = 232 bytes of data. Two hold 464, and
      // the remaining 36 need a third, which matches the three names. Changing the sizes here
      // means changing that list.
      ASSERT_EQ(writer.AddStoredFile(File("a"), Pattern(500, 3)), kResultOk);
      ASSERT_EQ(writer.VolumePaths(), names);
      written = writer.WrittenPaths();
      ASSERT_EQ(writer.Finish(), kResultOk);
      for (std::size_t i = 0; i < names.size(); ++i) {
        EXPECT_EQ(written[i], names[i] + ".~lbx");
        // Finish has completed the new volumes under their temporary names, but the old contents
        // are still in place.
        EXPECT_EQ(test::ReadWholeFile(names[i]), old);
      }
      if (commit) {
        EXPECT_EQ(writer.Commit(), kResultOk);
      }
    }
    for (std::size_t i = 0; i < names.size(); ++i) {
      EXPECT_EQ(IsExistingFile(written[i].c_str()), 0);
      EXPECT_EQ(test::ReadWholeFile(names[i]) == old, !commit) << names[i];
    }
  }
  // The committed round ran last, so this name now holds the new archive.
  EXPECT_EQ(WalkArchive(test::ReadWholeFile(names[0])).error, "");
}

TEST_F(ArchiveWriterTest, AStopRequestEndsTheWritingAsCancelled) {
  // A static variable can be read by a lambda without captures. It outlives the test body, so it
  // is reset in case the test runs more than once in a process.
  static bool stop;
  stop = false;
  ArchiveWriterOptions options;
  options.temporaryFiles = true;
  options.stopRequested = [] { return stop; };
  ArchiveWriter writer;
  ASSERT_EQ(writer.Create(Path("stopped.lbx"), options), kResultOk);
  ASSERT_EQ(writer.AddStoredFile(File("a"), Pattern(100, 1)), kResultOk);
  stop = true;
  // The request is noticed during the next Add call. Finish then repeats the cancelled result
  // instead of completing the archive.
  EXPECT_EQ(writer.AddStoredFile(File("b"), Pattern(100, 2)), kResultCancelled);
  EXPECT_EQ(writer.Finish(), kResultCancelled);
  writer.Abandon();
  EXPECT_EQ(IsExistingFile(Path("stopped.lbx.~lbx").c_str()), 0);
  EXPECT_EQ(IsExistingFile(Path("stopped.lbx").c_str()), 0);
}

// Stores every block behind a length and pads it to 8 bytes, and turns packed
// data into "enciphered" data padded to 16 bytes: the shape of the directory
// and entry ciphers, without a cipher.
class PaddingStage final : public ArchiveStage {
 public:
  // Announces in the main header that the blocks after it are stored in changed form. The main
  // header itself stays plain.
  std::uint16_t MainHeaderFlags() const override { return format::kMainEncryptedDirectory; }
  // Has to give exactly the size that OnHeaderBlock produces, because volumes are planned with it:
  // 2 bytes of length plus the block rounded up to 8. A block of 36 bytes takes 42.
  std::uint64_t StoredBlockSize(std::uint32_t blockSize) const override { return 2 + ((blockSize + 7) & ~7u); }
  // Replaces the block in place. The type byte at index 2 is noted first, as it moves once the
  // length is put in front. The length written is the padded one, so the block's real size is
  // found only in its own header.
  ResultCode OnHeaderBlock(ByteVector& block) override {
    types.push_back(block[2]);
    const std::uint16_t padded = static_cast<std::uint16_t>((block.size() + 7) & ~std::size_t{7});
    ByteVector stored;
    AppendLe16(stored, padded);
    AppendBytes(stored, block);
    stored.resize(2 + padded, 0xEE);
    block = stored;
    return kResultOk;
  }
  // Reads the entry's data completely and hands back a source for the changed data. packedSize is
  // raised to the padded length, so the header matches what is stored, while unpackedSize stays as
  // it was.
  ResultCode OnEntryData(FileHeaderFields& header, EntryDataSource& plain,
                         std::unique_ptr<EntryDataSource>& replacement) override {
    header.flags |= format::kFileAes128;
    Bytes all(header.packedSize);
    // An empty entry skips the read, and anything short of the full length counts as a failure.
    if (!all.empty() && plain.Read(all.data(), static_cast<std::uint32_t>(all.size())) !=
                            static_cast<std::int64_t>(all.size())) {
      return kResultFileAccess;
    }
    for (std::uint8_t& byte : all) byte ^= 0x5A;
    // Padding comes after the XOR, so the added bytes remain plain zeros: "hello" becomes 5
    // changed bytes and 11 zeros.
    all.resize((all.size() + 15) & ~std::size_t{15}, 0);
    header.packedSize = all.size();
    enciphered.push_back(all);
    replacement = std::make_unique<MemoryDataSource>(enciphered.back());
    return kResultOk;
  }

  // Block types in the order in which they passed through the stage.
  std::vector<std::uint8_t> types;
  // Keeps the changed data alive for the replacement sources. The tests declare the stage before
  // the writer, so it is destroyed after it.
  std::vector<Bytes> enciphered;
};

TEST_F(ArchiveWriterTest, EveryBlockAfterTheMainHeaderAndAllDataPassThroughTheStage) {
  PaddingStage stage;
  // Appending within the reserved capacity does not move earlier elements, so a source built on
  // one of them is not disturbed by later entries.
  stage.enciphered.reserve(4);
  ArchiveWriterOptions options;
  options.stage = &stage;
  options.comment = CommentText::Ansi("n");
  ArchiveWriter writer;
  ASSERT_EQ(writer.Create(Path("e.lbx"), options), kResultOk);
  ASSERT_EQ(writer.AddFolder(Folder("d")), kResultOk);
  ASSERT_EQ(writer.AddStoredFile(File("d\\f"), Text("hello")), kResultOk);
  ASSERT_EQ(writer.Finish(), kResultOk);
  // Comment, folder, file and end block. The main header is absent because it bypasses the stage.
  EXPECT_EQ(stage.types, (std::vector<std::uint8_t>{'C', 'V', 'D', 'S'}));

  const Bytes bytes = test::ReadWholeFile(Path("e.lbx"));
  // Only the plain main header is walked, since the blocks behind it now start with a length. The
  // walk's error text is not checked for this cut-off input.
  const WalkedArchive plainMain = WalkArchive(Bytes(bytes.begin(), bytes.begin() + 25));
  EXPECT_EQ(plainMain.main.flags, format::kMainEncryptedDirectory | format::kMainComment);
  // Comment 14 -> 16, folder 14 -> 16, file header 38 -> 40, end 7 -> 8; each behind its length.
  std::size_t at = 25;
  for (const std::uint16_t length : {16, 16, 40}) {
    ASSERT_LT(at + 1, bytes.size());
    EXPECT_EQ(test::Le16(bytes, at), length) << "at " << at;
    at += 2 + length;
  }
  Bytes expected = Text("hello");
  for (std::uint8_t& byte : expected) byte ^= 0x5A;
  expected.resize(16, 0);
  EXPECT_EQ(Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(at), bytes.begin() + static_cast<std::ptrdiff_t>(at + 16)),
            expected);
  at += 16;
  EXPECT_EQ(test::Le16(bytes, at), 8);
  // The end block takes 2 bytes of length and 8 of padded block, and the file stops there.
  EXPECT_EQ(at + 10, bytes.size());
}

// With the stage each volume has 256 - 25 - 42 - 10 = 179 bytes for data, so five full volumes and
// a sixth with 113 bytes hold the entry. Planning with the unpadded sizes 36 and 7 would overrun
// each full volume by 9 bytes.
TEST_F(ArchiveWriterTest, VolumePlanningCountsTheStoredSizeOfBlocks) {
  PaddingStage stage;
  stage.enciphered.reserve(4);
  ArchiveWriterOptions options;
  options.stage = &stage;
  options.volumeSize = 256;
  ArchiveWriter writer;
  ASSERT_EQ(writer.Create(Path("ev.lbx"), options), kResultOk);
  ASSERT_EQ(writer.AddStoredFile(File("f"), Pattern(1000, 5)), kResultOk);
  ASSERT_EQ(writer.Finish(), kResultOk);
  ASSERT_GT(writer.VolumePaths().size(), 3u);
  std::uint64_t data = 0;
  for (std::size_t v = 0; v < writer.VolumePaths().size(); ++v) {
    const Bytes volume = test::ReadWholeFile(writer.VolumePaths()[v]);
    if (v + 1 < writer.VolumePaths().size()) {
      EXPECT_EQ(volume.size(), 256u) << v;
    } else {
      EXPECT_LE(volume.size(), 256u);
    }
    // Main header, stored header (2 + 40), data, stored end block (2 + 8).
    data += volume.size() - 25 - 42 - 10;
  }
  // 1000 bytes padded to a multiple of 16. The padding is applied once to the whole entry before
  // it is split, not to each part.
  EXPECT_EQ(data, 1008u) << "the padded stream, split without loss";
}

}  // namespace
}  // namespace lbx
