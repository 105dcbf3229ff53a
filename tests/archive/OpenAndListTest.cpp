// Opening archives, the listing pass and the archive information, options and
// the life cycle of the extractor object.
#include <gtest/gtest.h>

#include "ArchiveTestSupport.h"
#include "archive/FormatConstants.h"

namespace lbx {
namespace {

using namespace archivetest;

// Drives one extractor through opening, listing, testing and extracting small archives written on
// the spot, and checks the result codes and records it hands back. Sample writes the archive, the
// harness h opens it and runs the passes, and its recorder keeps what the callbacks report for the
// expectations to read. The extractor holds a result code between calls, so several tests call
// Close to clear it before the next step. The last test needs no archive: it runs passes on the
// plain handler and reader objects.
class OpenAndList : public testing::Test {
 protected:
  // A fatal failure here makes gtest skip the test body, so no test writes archives without a
  // scratch folder.
  void SetUp() override { ASSERT_TRUE(scratch.Ok()); }

  // A small archive: leading program bytes, a comment, a folder, two files.
  std::string Sample(std::uint16_t firstFlags = 0) {
    // The name is fixed: a second call in the same test replaces the archive written by the first.
    const std::string path = scratch / "sample.lbx";
    ArchiveWriterOptions options;
    options.leadingBytes = Pattern(3000, 1);
    options.comment = CommentText::Ansi("archive comment");
    WriteArchive(path, options, [&](ArchiveWriter& w) {
      FileEntry first = File("docs\\a.txt");
      first.header.flags = firstFlags;
      // The two files carry different creator bytes, 9 and 5, so the archive information shows
      // which entry it was taken from.
      first.header.creatorByte = 9;
      first.comment = CommentText::Ansi("entry comment");
      ASSERT_EQ(w.AddStoredFile(first, ToBytes("alpha")), kResultOk);
      ASSERT_EQ(w.AddFolder(Folder("docs")), kResultOk);
      FileEntry second = File("b.bin");
      second.header.creatorByte = 5;
      ASSERT_EQ(w.AddStoredFile(second, Pattern(1000, 2)), kResultOk);
    });
    return path;
  }

  // Declared before h and therefore destroyed after it: the extractor is gone by the time the
  // folder's destructor runs.
  ScratchFolder scratch;
  ExtractorHarness h;
};

TEST_F(OpenAndList, ListsEveryEntryWithItsFields) {
  const std::string path = Sample();
  ASSERT_EQ(h.Open(path), kResultOk);
  EXPECT_STREQ(h.extractor.ArchiveComment(), "archive comment");
  ArchiveInfo info{};
  // A marker put in before the pass, to show afterwards that the listing did not write there.
  info.reserved384 = 0xABCD;
  ASSERT_EQ(h.List({}, &info), kResultOk);
  // Entries come in the order they were written, and the folder added as "docs" is listed with a
  // trailing backslash.
  ASSERT_EQ(h.ListedNames(), (std::vector<std::string>{"docs\\a.txt", "docs\\", "b.bin"}));
  const EntryRecord& a = h.entries[0].record;
  EXPECT_EQ(a.unpackedSize, 5u);
  EXPECT_EQ(a.packedSize, 5u);
  EXPECT_EQ(a.version, 20u);
  EXPECT_EQ(a.method, 0u);
  EXPECT_EQ(a.methodLevel, 0u);
  EXPECT_EQ(a.dataCrc, RawCrc(ToBytes("alpha")));
  EXPECT_EQ(a.blockType, static_cast<std::uint32_t>('D'));
  EXPECT_EQ(h.entries[0].comment, "entry comment");
  EXPECT_NE(a.commentPosition, kNoPosition);
  EXPECT_EQ(h.entries[1].record.blockType, static_cast<std::uint32_t>('V'));

  // Three entries are listed, but the folder is not counted as a file.
  EXPECT_EQ(info.fileCount, 2u);
  // 5 bytes of "alpha" plus 1000 pattern bytes. Both files are stored, so the packed and unpacked
  // totals agree and the ratio is 100. The braces make a 64-bit copy, and gtest's reference binds
  // to that instead of the field.
  EXPECT_EQ(std::uint64_t{info.packedTotal}, 1005u);
  EXPECT_EQ(std::uint64_t{info.unpackedTotal}, 1005u);
  EXPECT_EQ(info.ratioPercent, 100u);
  EXPECT_EQ(info.commentFlags, 3u);
  EXPECT_EQ(info.creatorByte, 5u);
  // Entry version 20, seen above, appears here as major 2 and minor 0.
  EXPECT_EQ(info.versionMajor, 2u);
  EXPECT_EQ(info.versionMinor, 0u);
  EXPECT_EQ(info.needsVersion2, 1u);
  EXPECT_EQ(info.dictionaryKiB, 32u);
  EXPECT_EQ(info.solid, 0u);
  EXPECT_EQ(info.multiVolume, 0u);
  EXPECT_EQ(info.signature.verified, 0u);
  EXPECT_EQ(info.reserved384, 0xABCDu);  // the last four bytes are not the extractor's
  // A pass leaves the archive as Open left it: a second listing gives the same.
  ASSERT_EQ(h.List(), kResultOk);
  EXPECT_EQ(h.entries.size(), 3u);
}

TEST_F(OpenAndList, SlashMaskListsNothing) {
  ASSERT_EQ(h.Open(Sample()), kResultOk);
  ArchiveInfo info{};
  // Nonzero values go in first, so the zeros expected below must have been written by the pass.
  info.fileCount = 99;
  info.ratioPercent = 99;
  EXPECT_EQ(h.List({"/"}, &info), kResultOk);
  EXPECT_TRUE(h.entries.empty());
  EXPECT_EQ(info.fileCount, 0u);
  EXPECT_EQ(info.ratioPercent, 0u);
  // With no entry listed, these differ from the full listing of the same sample: creator byte 3
  // instead of 5, version 1.1 instead of 2.0, comment flags 1 instead of 3.
  EXPECT_EQ(info.creatorByte, 3u);
  EXPECT_EQ(info.versionMajor, 1u);
  EXPECT_EQ(info.versionMinor, 1u);
  EXPECT_EQ(info.commentFlags, 1u);
}

TEST_F(OpenAndList, MasksExcludesAndFilterSelectListedEntries) {
  ASSERT_EQ(h.Open(Sample()), kResultOk);
  // The mask has no folder part and still matches the file inside docs.
  ASSERT_EQ(h.List({"*.txt"}), kResultOk);
  EXPECT_EQ(h.ListedNames(), (std::vector<std::string>{"docs\\a.txt"}));
  // The exclude mask takes out both docs\a.txt and the folder entry itself, leaving b.bin.
  ASSERT_EQ(h.List({"*.*"}, nullptr, {"docs\\*.*"}), kResultOk);
  EXPECT_EQ(h.ListedNames(), (std::vector<std::string>{"b.bin"}));
  EntryFilter bigOnes{};
  // Of the sizes 5 and 1000, the second passes a limit of 100; the folder entry is not listed
  // either.
  bigOnes.filterTests = kFilterLargerThan;
  bigOnes.largerThan = 100;
  ASSERT_EQ(h.List({}, nullptr, {}, &bigOnes), kResultOk);
  EXPECT_EQ(h.ListedNames(), (std::vector<std::string>{"b.bin"}));
}

TEST_F(OpenAndList, DictionaryOfTheFirstEntryInTheInformation) {
  struct Case {
    unsigned index;
    std::uint32_t kib;
  } cases[] = {{0, 32}, {8, 8192}, {10, 32768}, {11, 32}, {15, 32}};
  for (const Case& c : cases) {
    ASSERT_EQ(h.Open(Sample(format::DictionaryFlags(c.index))), kResultOk);
    ArchiveInfo info{};
    ASSERT_EQ(h.List({"/"}, &info), kResultOk);
    EXPECT_EQ(info.dictionaryKiB, c.kib) << c.index;
    EXPECT_EQ(info.versionMajor, c.kib >= 8192 ? 2u : 1u) << c.index;
    EXPECT_EQ(info.needsVersion2, c.kib >= 8192 ? 1u : 0u) << c.index;
    // The next turn writes a new sample to the same path, so the archive is closed first.
    h.extractor.Close();
  }
}

TEST_F(OpenAndList, MissingFileOpensAndEveryPassFails) {
  const std::string missing = scratch / "missing.lbx";
  EXPECT_EQ(h.Open(missing), kResultOk);
  EXPECT_EQ(h.List(), kResultFileAccess);
  // Close clears the listing's error, so the failure expected below comes from the extraction
  // itself.
  h.extractor.Close();
  EXPECT_EQ(h.Open(missing), kResultOk);
  EXPECT_EQ(h.Extract(scratch / "out"), kResultFileAccess);
}

// Unlike a missing file, an existing file without a header already fails in Open. In the built
// bytes 'R' is at offset 500 and the magic at 505, so the distance fits and the rest of the header
// must rule it out. An empty file gives the same result.
TEST_F(OpenAndList, FileWithoutMainHeaderIsNoArchive) {
  // The magic without 'R' five bytes before it and a valid check is no header.
  Bytes bytes = Concat({Pattern(500, 3), ToBytes("R....-lbx-"), Pattern(500, 4)});
  const std::string path = scratch / "program.exe";
  ASSERT_TRUE(WriteWholeFile(path, bytes));
  EXPECT_EQ(h.Open(path), kResultNoMainHeader);
  EXPECT_EQ(h.extractor.GetResult(), kResultNoMainHeader);
  h.extractor.Close();
  EXPECT_EQ(h.extractor.GetResult(), kResultOk);
  ASSERT_TRUE(WriteWholeFile(path, {}));
  EXPECT_EQ(h.Open(path), kResultNoMainHeader);
}

TEST_F(OpenAndList, CloseClearsTheResultAndKeepsTheCallbacks) {
  const std::string path = Sample();
  ASSERT_EQ(h.Open(path), kResultOk);
  h.extractor.SetOptions(kOptionKindExtract, nullptr);
  h.extractor.Close();
  EXPECT_EQ(h.extractor.GetResult(), kResultOk);
  // Opened again without SetCallbacks: the recorder still hears the pass.
  ASSERT_EQ(h.extractor.Open(path.c_str()), kResultOk);
  h.extractor.TestFiles();
  EXPECT_EQ(h.extractor.GetResult(), kResultOk);
  // Two files and the folder: the folder entry is announced too.
  EXPECT_EQ(h.recorder.fileStarts.size(), 3u);
  // Reset forgets them.
  h.extractor.Reset();
  // Drops the starts recorded by the earlier pass; otherwise the list could not be empty below.
  h.recorder.fileStarts.clear();
  ASSERT_EQ(h.extractor.Open(path.c_str()), kResultOk);
  h.extractor.TestFiles();
  EXPECT_TRUE(h.recorder.fileStarts.empty());
}

TEST_F(OpenAndList, OptionRecordsAreCheckedByKindAndSize) {
  const std::string path = Sample();
  const std::string first = scratch / "first";
  ExtractOptions options = OptionsFor(first);
  struct Case {
    std::uint32_t kind;
    std::uint32_t size;  // 0: a null record
    ResultCode result;
  } cases[] = {{2, 1432, kResultOk}, {2, 1431, kResultInvalidArgument}, {2, 1433, kResultInvalidArgument},
               {0, 1432, kResultOk}, {2, 0, kResultOk},                 {7, 1432, kResultInvalidArgument},
               {1, 1876, kResultOk}, {1, 1875, kResultInvalidArgument}};
  for (const Case& c : cases) {
    ASSERT_EQ(h.Open(path), kResultOk);
    // Larger than the biggest size claimed, 1876, so a record read to its full claimed length
    // stays inside the buffer.
    std::vector<std::uint8_t> record(2000, 0);
    std::memcpy(record.data(), &options, sizeof(options));
    // Overwrites the first four bytes of the copied options, where the record states its size,
    // with the size under test.
    std::memcpy(record.data(), &c.size, 4);
    h.extractor.SetOptions(c.kind, c.size == 0 ? nullptr : record.data());
    EXPECT_EQ(h.extractor.GetResult(), c.result) << c.kind << "/" << c.size;
    h.extractor.Close();
  }
  // A rejected record leaves the options before it in force.
  ASSERT_EQ(h.Open(path), kResultOk);
  h.extractor.SetOptions(kOptionKindExtract, &options);
  ExtractOptions other = OptionsFor(scratch / "second");
  other.recordSize = 1431;
  h.extractor.SetOptions(kOptionKindExtract, &other);
  EXPECT_EQ(h.extractor.GetResult(), kResultInvalidArgument);
  // Neither an option kind of 0 nor a null record clears an earlier error: the rejected argument
  // remains the result.
  h.extractor.SetOptions(0, &other);
  h.extractor.SetOptions(kOptionKindExtract, nullptr);
  EXPECT_EQ(h.extractor.GetResult(), kResultInvalidArgument);
}

TEST_F(OpenAndList, NullAndZeroOptionCallsChangeNothing) {
  const std::string path = Sample();
  const std::string first = scratch / "first";
  ASSERT_EQ(h.Open(path), kResultOk);
  ExtractOptions options = OptionsFor(first);
  h.extractor.SetOptions(kOptionKindExtract, &options);
  ExtractOptions other = OptionsFor(scratch / "second");
  // Both calls would redirect or drop the options if they took effect. The extraction shows they
  // did not: b.bin lands in the first folder and the second is never created.
  h.extractor.SetOptions(0, &other);
  h.extractor.SetOptions(kOptionKindExtract, nullptr);
  NameList* masks = h.MakeList({"*.*"});
  h.extractor.ExtractFiles(masks, nullptr, nullptr);
  // The caller frees the list, and does so after the pass that reads it.
  h.extractor.FreeNameList(masks);
  EXPECT_EQ(h.extractor.GetResult(), kResultOk);
  EXPECT_TRUE(Exists(first + "\\b.bin"));
  EXPECT_FALSE(Exists(scratch / "second"));
}

TEST_F(OpenAndList, NameListKinds) {
  // An unknown list kind gives null and sets the result, even with no archive open.
  EXPECT_EQ(h.extractor.NewNameList(2), nullptr);
  EXPECT_EQ(h.extractor.GetResult(), kResultInvalidArgument);
  h.extractor.FreeNameList(nullptr);
}

TEST(BaseHandler, PassesAreNotSupported) {
  ArchiveHandler base;
  base.ListFiles(nullptr, nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(base.GetResult(), kResultNotSupported);
  // A fresh object for each pass, so a result left by one call cannot satisfy the next
  // expectation.
  ArchiveHandler other;
  other.ExtractFiles(nullptr, nullptr, nullptr);
  EXPECT_EQ(other.GetResult(), kResultNotSupported);
  ArchiveReader reader;
  reader.TestFiles();
  EXPECT_EQ(reader.GetResult(), kResultNotSupported);
}

}  // namespace
}  // namespace lbx
