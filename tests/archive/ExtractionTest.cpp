// The extraction and test passes over stored entries: files, folders, times
// and attributes, replace queries, callbacks and their replies, the CRC
// verdict and the error policy.
#include <gtest/gtest.h>

#include "ArchiveTestSupport.h"
#include "archive/FormatConstants.h"
#include "platform/Time.h"

namespace lbx {
namespace {

using namespace archivetest;

// 2021-06-15 13:45:30 local time as DOS date and time.
constexpr std::uint32_t kDosTime = ((41u << 9 | 6u << 5 | 15u) << 16) | (13u << 11 | 45u << 5 | 15u);

// Opens the file with read and write sharing and closes it again before returning, so that later
// steps of a test can replace or delete it. A failed open is reported with the path.
platform::FileTime LastWriteOf(const std::string& path) {
  platform::FileTime creation{}, access{}, write{};
  platform::FileHandle file = platform::OpenFile(path.c_str(), platform::FileAccess::Read,
                                                 platform::FileShare::ReadWrite,
                                                 platform::FileCreation::OpenExisting, 0);
  EXPECT_NE(file, platform::kInvalidFileHandle) << path;
  platform::GetFileTimes(file, &creation, &access, &write);
  platform::CloseFile(file);
  return write;
}

// Joins the two 32-bit halves into one count of 100 ns units, so that times can be compared with a
// single EXPECT_EQ and offset by plain addition.
std::uint64_t Ticks(const platform::FileTime& t) {
  return (static_cast<std::uint64_t>(t.highDateTime) << 32) | t.lowDateTime;
}

// GoogleTest builds a new fixture for each test, so folders and recorded callbacks are not shared
// between tests. Within a test the same harness serves several passes, which is why the tests
// close the extractor before opening an archive again.
class Extraction : public testing::Test {
 protected:
  // A fatal failure here makes GoogleTest skip the test body, so no test runs without its scratch
  // folder.
  void SetUp() override { ASSERT_TRUE(scratch.Ok()); }
  // Without a name this is the target folder itself, with a name a path inside it: Out("big.bin")
  // is "out\\big.bin" under the scratch folder.
  std::string Out(const std::string& name = "") const { return name.empty() ? scratch / "out" : scratch / ("out\\" + name); }

  // Declared before the harness, so it is destroyed after it, and the extractor is gone by the
  // time the folder object goes.
  ScratchFolder scratch;
  ExtractorHarness h;
};

TEST_F(Extraction, WritesFilesAndFoldersWithTheirTimes) {
  const std::string path = scratch / "a.lbx";
  const Bytes big = Pattern(200000, 7);  // several 64 KiB chunks
  WriteArchive(path, {}, [&](ArchiveWriter& w) {
    FolderEntry folder = Folder("docs");
    folder.header.attributes = 0x10;
    ASSERT_EQ(w.AddFolder(folder), kResultOk);
    FileEntry text = File("docs\\a.txt");
    text.header.dosDateTime = kDosTime;
    ASSERT_EQ(w.AddStoredFile(text, ToBytes("alpha")), kResultOk);
    // 200000 bytes make three chunks of 65536 and a rest of 3392, so both full chunks and a short
    // last one are copied.
    ASSERT_EQ(w.AddStoredFile(File("big.bin"), big), kResultOk);
    ASSERT_EQ(w.AddStoredFile(File("empty"), {}), kResultOk);
    // No entry exists for x or x\\y, so the extractor has to create the parent folders itself.
    ASSERT_EQ(w.AddFolder(Folder("x\\y\\z")), kResultOk);
  });
  ASSERT_EQ(h.Open(path), kResultOk);
  ASSERT_EQ(h.Extract(Out()), kResultOk);
  EXPECT_EQ(ReadWholeFile(Out("docs\\a.txt")), ToBytes("alpha"));
  EXPECT_EQ(ReadWholeFile(Out("big.bin")), big);
  bool exists = false;
  // An empty result alone could also mean a missing file; the exists flag tells the two apart.
  EXPECT_TRUE(ReadWholeFile(Out("empty"), &exists).empty());
  EXPECT_TRUE(exists);
  EXPECT_TRUE(platform::GetFileAttributes(Out("x\\y\\z").c_str()) & platform::kAttributeDirectory);

  // The DOS time is local time; the file carries it as UTC.
  platform::FileTime local{}, utc{};
  // The date is the upper half of the 32-bit value and the time the lower half, which the second
  // cast keeps by cutting off the rest.
  platform::DosDateTimeToFileTime(static_cast<std::uint16_t>(kDosTime >> 16), static_cast<std::uint16_t>(kDosTime),
                                  &local);
  platform::LocalFileTimeToFileTime(&local, &utc);
  EXPECT_EQ(Ticks(LastWriteOf(Out("docs\\a.txt"))), Ticks(utc));

  // Callbacks: every entry announced with a leading backslash, files and
  // folders reported done, and the total of the selected entries.
  ASSERT_EQ(h.recorder.fileStarts.size(), 5u);
  // Indexes follow the order in which the entries were added: 0 is the folder docs, 1 its file, 2
  // big.bin.
  EXPECT_EQ(h.recorder.fileStarts[1].first, "\\docs\\a.txt");
  EXPECT_EQ(h.recorder.fileStarts[1].second, Out("docs\\a.txt"));
  ASSERT_EQ(h.recorder.fileDones.size(), 5u);
  EXPECT_EQ(h.recorder.fileDones[2].name, "big.bin");
  EXPECT_EQ(h.recorder.fileDones[2].operation, kOperationExtract);
  EXPECT_EQ(h.recorder.fileDones[2].unpackedSize, big.size());
  EXPECT_EQ(h.recorder.fileDones[2].packedSize, big.size());
  // The folder was added as "docs"; its report carries the trailing backslash that marks a folder
  // name.
  EXPECT_EQ(h.recorder.fileDones[0].name, "docs\\");
  ASSERT_EQ(h.recorder.totals.size(), 1u);
  // The 5 is the length of "alpha". The empty file and the two folders add nothing, so the total
  // is 200005.
  EXPECT_EQ(h.recorder.totals[0].total, big.size() + 5);
  EXPECT_EQ(h.recorder.totals[0].mode, kTotalExtract);
  EXPECT_EQ(h.recorder.progressPercents.back(), 100u);
}

TEST_F(Extraction, ExactTimesOnlyWhenAsked) {
  const std::string path = scratch / "t.lbx";
  // 2020-01-02 03:04:05 UTC and neighbours, in 100 ns ticks since 1601.
  const std::uint64_t base = 132224942450000000ull;
  // Splits a tick count into its halves, low one first; the first cast drops the upper 32 bits. It
  // is the inverse of Ticks.
  auto time = [](std::uint64_t ticks) {
    return platform::FileTime{static_cast<std::uint32_t>(ticks), static_cast<std::uint32_t>(ticks >> 32)};
  };
  WriteArchive(path, {}, [&](ArchiveWriter& w) {
    FileEntry entry = File("exact.txt");
    entry.header.dosDateTime = kDosTime;
    // The three times lie one second (10000000 ticks) apart, so a mix-up between them would show.
    // The last one, base + 20000000, is what the file must carry as its write time.
    entry.chained.push_back(ExactTimesBlock(time(base), time(base + 10000000), time(base + 20000000)));
    ASSERT_EQ(w.AddStoredFile(entry, ToBytes("x")), kResultOk);
  });
  for (std::uint32_t restore : {0u, 1u}) {
    ASSERT_EQ(h.Open(path), kResultOk);
    ExtractOptions options = OptionsFor(Out());
    options.restoreExactTimes = restore;
    // The second round finds exact.txt from the first one; this mode replaces it without a query,
    // so the replies in the recorder play no part.
    options.overwriteMode = 1;
    ASSERT_EQ(h.Extract(Out(), {}, {}, &options), kResultOk);
    const std::uint64_t written = Ticks(LastWriteOf(Out("exact.txt")));
    if (restore) {
      EXPECT_EQ(written, base + 20000000);
    } else {
      // The header's DOS time lies in 2021 and the exact times in 2020, so a file that got the DOS
      // time cannot match by chance.
      EXPECT_NE(written, base + 20000000);
    }
    h.extractor.Close();
  }
}

TEST_F(Extraction, AttributeModes) {
  const std::string path = scratch / "attr.lbx";
  WriteArchive(path, {}, [&](ArchiveWriter& w) {
    FileEntry a = File("ro-archive");
    a.header.attributes = 0x21;
    ASSERT_EQ(w.AddStoredFile(a, ToBytes("1")), kResultOk);
    FileEntry b = File("ro");
    b.header.attributes = 0x01;
    ASSERT_EQ(w.AddStoredFile(b, ToBytes("2")), kResultOk);
  });
  // Linux, and Wine on it, report every file as archived: there only the
  // read-only bit can be seen.
  const std::string probe = scratch / "probe";
  ASSERT_TRUE(WriteWholeFile(probe, {}));
  platform::SetFileAttributes(probe.c_str(), platform::kAttributeNormal);
  // The probe was just set to normal, so an archive bit that still shows comes from the system.
  // The mask is then 0x01, under which an expected 0x21 and 0x01 are the same; otherwise both bits
  // are compared.
  const std::uint32_t visible =
      (platform::GetFileAttributes(probe.c_str()) & platform::kAttributeArchive) != 0 ? 0x01u : 0x21u;
  // Expected attributes of ro-archive (stored as 0x21) and ro (stored as 0x01). Mode 0 keeps the
  // stored values, mode 1 clears the archive bit 0x20 and mode 2 sets it, while the read-only bit
  // survives in all three.
  struct Case {
    std::uint32_t mode;
    std::uint32_t first;
    std::uint32_t second;
  } cases[] = {{0, 0x21, 0x01}, {1, 0x01, 0x01}, {2, 0x21, 0x21}};
  for (const Case& c : cases) {
    ASSERT_EQ(h.Open(path), kResultOk);
    // Each mode gets a folder of its own, so the read-only files of one round are not in the way
    // of the next.
    const std::string out = Out(std::to_string(c.mode));
    ExtractOptions options = OptionsFor(out);
    options.attributeMode = c.mode;
    ASSERT_EQ(h.Extract(out, {}, {}, &options), kResultOk);
    const std::uint32_t first = platform::GetFileAttributes((out + "\\ro-archive").c_str());
    const std::uint32_t second = platform::GetFileAttributes((out + "\\ro").c_str());
    EXPECT_EQ(first & visible, c.first & visible) << c.mode;
    EXPECT_EQ(second & visible, c.second & visible) << c.mode;
    h.extractor.Close();
  }
  // Another mode leaves the attributes as the file was created.
  ASSERT_EQ(h.Open(path), kResultOk);
  ExtractOptions options = OptionsFor(Out("3"));
  options.attributeMode = 3;
  ASSERT_EQ(h.Extract(Out("3"), {}, {}, &options), kResultOk);
  // The entry is stored read-only, so a clear bit shows that its attributes were not applied.
  EXPECT_EQ(platform::GetFileAttributes(Out("3\\ro").c_str()) & 0x01u, 0u);
}

TEST_F(Extraction, WithoutStoredPathsSameNamesMeetInTheTargetFolder) {
  const std::string path = scratch / "flat.lbx";
  WriteArchive(path, {}, [&](ArchiveWriter& w) {
    ASSERT_EQ(w.AddStoredFile(File("one\\same.txt"), ToBytes("first")), kResultOk);
    ASSERT_EQ(w.AddStoredFile(File("two\\same.txt"), ToBytes("second")), kResultOk);
  });
  ASSERT_EQ(h.Open(path), kResultOk);
  ExtractOptions options = OptionsFor(Out());
  options.useStoredPaths = 0;
  ASSERT_EQ(h.Extract(Out(), {}, {}, &options), kResultOk);
  // Both entries end up at the same path, and the later one in the archive wins.
  EXPECT_EQ(ReadWholeFile(Out("same.txt")), ToBytes("second"));
  ASSERT_EQ(h.recorder.replaceQueries.size(), 1u);
  // The query describes the entry by its full stored name although the target path has lost the
  // folder; 6 is the length of "second".
  EXPECT_STREQ(h.recorder.replaceQueries[0].second.fileName, "two\\same.txt");
  EXPECT_EQ(h.recorder.replaceQueries[0].second.fileSizeLow, 6u);
  EXPECT_FALSE(Exists(Out("one")));
}

// Prepares an archive whose first entry meets a target that the tests put in place, and whose
// second entry, after.txt, shows whether the pass went on past the first.
class ReplaceReplies : public Extraction {
 protected:
  void SetUp() override {
    Extraction::SetUp();
    path = scratch / "r.lbx";
    WriteArchive(path, {}, [&](ArchiveWriter& w) {
      FileEntry entry = File("file.txt");
      entry.header.dosDateTime = kDosTime;
      ASSERT_EQ(w.AddStoredFile(entry, ToBytes("new content")), kResultOk);
      ASSERT_EQ(w.AddStoredFile(File("after.txt"), ToBytes("after")), kResultOk);
    });
    // The folder has to exist before extraction, because the tests write the old file.txt into it
    // first.
    ASSERT_TRUE(platform::CreateDirectory(Out().c_str()));
  }
  std::string path;
};

TEST_F(ReplaceReplies, EachReplyToAnExistingTarget) {
  // A skip leaves the old file but lets the pass continue; a cancel leaves it and ends the pass,
  // so after.txt is not reached.
  struct Case {
    std::int32_t reply;
    ResultCode result;
    const char* content;   // of file.txt afterwards
    bool afterWritten;
  } cases[] = {{kReplaceOverwrite, kResultOk, "new content", true},
               {kReplaceSkip, kResultOk, "old", true},
               {kReplaceCancel, kResultCancelled, "old", false},
               {kReplaceKeepExistingName, kResultOk, "new content", true}};
  for (const Case& c : cases) {
    ASSERT_TRUE(WriteWholeFile(Out("file.txt"), ToBytes("old")));
    // A copy left by the previous case would make the cancel case look as if it had gone on, and
    // would raise a second query where exactly one is expected.
    platform::DeleteFile(Out("after.txt").c_str());
    h.recorder = Recorder{};
    h.recorder.replaceReplies = {c.reply};
    ASSERT_EQ(h.Open(path), kResultOk);
    EXPECT_EQ(h.Extract(Out()), c.result) << c.reply;
    EXPECT_EQ(ReadWholeFile(Out("file.txt")), ToBytes(c.content)) << c.reply;
    EXPECT_EQ(Exists(Out("after.txt")), c.afterWritten) << c.reply;
    ASSERT_EQ(h.recorder.replaceQueries.size(), 1u) << c.reply;
    // The first record describes the file on disk (3 bytes, "old"), the second the entry about to
    // replace it (11 bytes, "new content").
    const platform::FindData& existing = h.recorder.replaceQueries[0].first;
    const platform::FindData& entry = h.recorder.replaceQueries[0].second;
    EXPECT_STREQ(existing.fileName, "file.txt");
    EXPECT_EQ(existing.fileSizeLow, 3u);
    EXPECT_STREQ(entry.fileName, "file.txt");
    EXPECT_EQ(entry.fileSizeLow, 11u);
    EXPECT_EQ(entry.fileAttributes, static_cast<std::uint32_t>(platform::kAttributeArchive));
    platform::FileTime local{}, utc{};
    platform::DosDateTimeToFileTime(static_cast<std::uint16_t>(kDosTime >> 16), static_cast<std::uint16_t>(kDosTime),
                                    &local);
    platform::LocalFileTimeToFileTime(&local, &utc);
    EXPECT_EQ(Ticks(entry.lastWriteTime), Ticks(utc));
    // The header gives a single DOS time, and the query reports it as creation time as well as
    // last write time.
    EXPECT_EQ(Ticks(entry.creationTime), Ticks(utc));
    h.extractor.Close();
  }
}

TEST_F(ReplaceReplies, ReadOnlyTargetsAreReplaced) {
  ASSERT_TRUE(WriteWholeFile(Out("file.txt"), ToBytes("old")));
  // Windows refuses to open a read-only file for writing, so the pass succeeds only if the
  // extractor deals with the attribute first.
  ASSERT_TRUE(platform::SetFileAttributes(Out("file.txt").c_str(), platform::kAttributeReadOnly));
  ASSERT_EQ(h.Open(path), kResultOk);
  EXPECT_EQ(h.Extract(Out()), kResultOk);
  EXPECT_EQ(ReadWholeFile(Out("file.txt")), ToBytes("new content"));
}

TEST_F(ReplaceReplies, OptionsThatSkipTheQuery) {
  for (int variant = 0; variant < 3; ++variant) {
    ASSERT_TRUE(WriteWholeFile(Out("file.txt"), ToBytes("old")));
    h.recorder = Recorder{};
    // The reply is armed as a trap: if the query were made after all, the pass would be cancelled
    // and the result, the query count and the content would all be wrong.
    h.recorder.replaceReplies = {kReplaceCancel};
    ExtractOptions options = OptionsFor(Out());
    if (variant == 0) options.neverAskReplace = 1;
    if (variant == 1) options.overwriteMode = 1;
    if (variant == 2) options.overwriteMode = 2;
    ASSERT_EQ(h.Open(path), kResultOk);
    EXPECT_EQ(h.Extract(Out(), {}, {}, &options), kResultOk) << variant;
    EXPECT_TRUE(h.recorder.replaceQueries.empty()) << variant;
    EXPECT_EQ(ReadWholeFile(Out("file.txt")), ToBytes("new content")) << variant;
    h.extractor.Close();
  }
  // Without a callback an existing target is overwritten.
  ASSERT_TRUE(WriteWholeFile(Out("file.txt"), ToBytes("old")));
  // The cancel reply from the last round is still in the recorder, but with no function to call it
  // cannot take effect.
  h.customize = [](ExtractCallbacks& callbacks) { callbacks.onReplaceQuery.function = nullptr; };
  ASSERT_EQ(h.Open(path), kResultOk);
  EXPECT_EQ(h.Extract(Out()), kResultOk);
  EXPECT_EQ(ReadWholeFile(Out("file.txt")), ToBytes("new content"));
}

TEST_F(Extraction, CallbackRepliesThatStopThePass) {
  const std::string path = scratch / "s.lbx";
  WriteArchive(path, {}, [&](ArchiveWriter& w) {
    ASSERT_EQ(w.AddStoredFile(File("one"), ToBytes("1")), kResultOk);
    ASSERT_EQ(w.AddStoredFile(File("two"), ToBytes("2")), kResultOk);
  });
  // A reply of 1 means go on. A start reply of 2 or 0, a done reply of 0 or a progress reply of 0
  // ends the pass at the first entry; starts is the number of entries announced by then.
  struct Case {
    std::int32_t fileStart;
    std::int32_t fileDone;
    std::int32_t progress;
    std::size_t starts;
  } cases[] = {{2, 1, 1, 1}, {0, 1, 1, 1}, {1, 0, 1, 1}, {1, 1, 0, 1}, {1, 1, 1, 2}};
  for (const Case& c : cases) {
    h.recorder = Recorder{};
    h.recorder.fileStartReply = c.fileStart;
    h.recorder.fileDoneReply = c.fileDone;
    h.recorder.progressReply = c.progress;
    ASSERT_EQ(h.Open(path), kResultOk);
    // Two starts mean that both entries were reached, which happens just in the case where every
    // reply is 1.
    const ResultCode expected = c.starts == 2 ? kResultOk : kResultCancelled;
    EXPECT_EQ(h.Extract(Out()), expected) << c.fileStart << c.fileDone << c.progress;
    EXPECT_EQ(h.recorder.fileStarts.size(), c.starts);
    h.extractor.Close();
    // Clears the target so that files of this case do not raise replace queries in the next one.
    RemoveTree(Out());
  }
}

TEST_F(Extraction, CrcVerdictAndTheErrorPolicy) {
  const std::string path = scratch / "crc.lbx";
  WriteArchive(path, {}, [&](ArchiveWriter& w) {
    FileEntry bad = File("bad.bin");
    bad.header.dataCrc = 0x12345678u;
    bad.header.packedSize = 4;
    bad.header.unpackedSize = 4;
    const Bytes data = ToBytes("data");
    // The header is filled by hand and passed to AddFile, so that the sizes are right and the CRC
    // alone is wrong.
    MemoryDataSource source(data);
    ASSERT_EQ(w.AddFile(bad, source), kResultOk);
    ASSERT_EQ(w.AddStoredFile(File("good.bin"), ToBytes("good")), kResultOk);
  });
  ASSERT_EQ(h.Open(path), kResultOk);
  EXPECT_EQ(h.Extract(Out()), kResultCrcMismatch);
  EXPECT_FALSE(Exists(Out("bad.bin")));  // the partly written file is removed
  EXPECT_FALSE(Exists(Out("good.bin")));
  // One report shows that the pass ended with the damaged entry and did not get as far as
  // good.bin.
  ASSERT_EQ(h.recorder.fileDones.size(), 1u);
  EXPECT_EQ(h.recorder.fileDones[0].result, kResultCrcMismatch);
  h.extractor.Close();

  // ignoreErrors: the damaged file stays and the pass goes on.
  ASSERT_EQ(h.Open(path), kResultOk);
  ExtractOptions options = OptionsFor(Out());
  options.ignoreErrors = 1;
  EXPECT_EQ(h.Extract(Out(), {}, {}, &options), kResultOk);
  EXPECT_EQ(ReadWholeFile(Out("bad.bin")), ToBytes("data"));
  EXPECT_EQ(ReadWholeFile(Out("good.bin")), ToBytes("good"));
  h.extractor.Close();

  // The test pass reports the same verdict.
  ASSERT_EQ(h.Open(path), kResultOk);
  EXPECT_EQ(h.Test(), kResultCrcMismatch);
}

TEST_F(Extraction, VersionAndMethodAreChecked) {
  // Version 20 passes while 8, 11 and 21 are refused, 8 even with an empty entry. An unknown
  // method has its own result when the entry is empty; with data it ends as a CRC mismatch.
  struct Case {
    std::uint8_t version;
    std::uint8_t method;
    bool empty;
    ResultCode result;
  } cases[] = {{11, 0, false, kResultUnsupportedVersion}, {21, 0, false, kResultUnsupportedVersion},
               {8, 0, true, kResultUnsupportedVersion},   {20, 8, true, kResultUnknownMethod},
               {20, 8, false, kResultCrcMismatch},        {20, 255, false, kResultCrcMismatch},
               {20, 0, true, kResultOk}};
  int index = 0;
  for (const Case& c : cases) {
    // The counter gives each case its own archive, v0.lbx to v6.lbx.
    const std::string path = scratch / ("v" + std::to_string(index++) + ".lbx");
    WriteArchive(path, {}, [&](ArchiveWriter& w) {
      FileEntry entry = File("f.bin");
      entry.header.version = c.version;
      entry.header.method = c.method;
      const Bytes data = c.empty ? Bytes{} : ToBytes("payload");
      // The CRC fits the bytes that are stored, so a mismatch comes from the method and not from a
      // wrong checksum.
      entry.header.dataCrc = RawCrc(data);
      entry.header.packedSize = data.size();
      entry.header.unpackedSize = data.size();
      MemoryDataSource source(data);
      ASSERT_EQ(w.AddFile(entry, source), kResultOk);
    });
    ASSERT_EQ(h.Open(path), kResultOk);
    // The casts make the stream print numbers; a std::uint8_t would be printed as a character.
    EXPECT_EQ(h.Extract(Out()), c.result) << int(c.version) << "/" << int(c.method);
    // Just the last case succeeds and writes f.bin, so the cases can share a target folder without
    // clearing it.
    EXPECT_EQ(Exists(Out("f.bin")), c.result == kResultOk) << int(c.version) << "/" << int(c.method);
    h.extractor.Close();
  }
}

TEST_F(Extraction, StoredDataBeyondTheUnpackedSizeIsNotWritten) {
  const std::string path = scratch / "long.lbx";
  WriteArchive(path, {}, [&](ArchiveWriter& w) {
    FileEntry entry = File("f.bin");
    const Bytes data = ToBytes("abcdefghij");
    // Ten bytes are packed but four are claimed, and the CRC covers those four. The entry after it
    // shows that the reader steps over the other six to find the next header.
    entry.header.dataCrc = RawCrc(ToBytes("abcd"));
    entry.header.packedSize = data.size();
    entry.header.unpackedSize = 4;
    MemoryDataSource source(data);
    ASSERT_EQ(w.AddFile(entry, source), kResultOk);
    ASSERT_EQ(w.AddStoredFile(File("next"), ToBytes("n")), kResultOk);
  });
  ASSERT_EQ(h.Open(path), kResultOk);
  ASSERT_EQ(h.Extract(Out()), kResultOk);
  EXPECT_EQ(ReadWholeFile(Out("f.bin")), ToBytes("abcd"));
  EXPECT_EQ(ReadWholeFile(Out("next")), ToBytes("n"));
}

TEST_F(Extraction, SolidArchivesDecodeWhatTheyDoNotWrite) {
  for (bool solid : {true, false}) {
    const std::string path = scratch / (solid ? "solid.lbx" : "plain.lbx");
    ArchiveWriterOptions options;
    options.solid = solid;
    WriteArchive(path, options, [&](ArchiveWriter& w) {
      ASSERT_EQ(w.AddStoredFile(File("a.dat"), ToBytes("a")), kResultOk);
      ASSERT_EQ(w.AddStoredFile(File("b.dat"), ToBytes("b")), kResultOk);
      ASSERT_EQ(w.AddStoredFile(File("last.txt"), ToBytes("last")), kResultOk);
    });
    h.recorder = Recorder{};
    ASSERT_EQ(h.Open(path), kResultOk);
    const std::string out = Out(solid ? "s" : "p");
    ASSERT_EQ(h.Extract(out, {"*.txt"}), kResultOk);
    // In a solid archive the two .dat entries ahead of last.txt are run through and reported
    // although the mask leaves them out; in a plain one they are passed over in silence.
    EXPECT_EQ(h.recorder.fileStarts.size(), solid ? 3u : 1u);
    EXPECT_EQ(h.recorder.fileDones.size(), solid ? 3u : 1u);
    EXPECT_EQ(ReadWholeFile(out + "\\last.txt"), ToBytes("last"));
    EXPECT_FALSE(Exists(out + "\\a.dat"));
    ASSERT_EQ(h.recorder.totals.size(), 1u);
    // The 4 is the length of "last", and it is the same for both kinds of archive.
    EXPECT_EQ(h.recorder.totals[0].total, 4u);  // only what is selected counts
    h.extractor.Close();
  }
}

TEST_F(Extraction, MasksAndExcludes) {
  const std::string path = scratch / "m.lbx";
  WriteArchive(path, {}, [&](ArchiveWriter& w) {
    ASSERT_EQ(w.AddStoredFile(File("keep\\a.txt"), ToBytes("a")), kResultOk);
    ASSERT_EQ(w.AddStoredFile(File("keep\\b.log"), ToBytes("b")), kResultOk);
    ASSERT_EQ(w.AddStoredFile(File("tmp\\c.txt"), ToBytes("c")), kResultOk);
  });
  ASSERT_EQ(h.Open(path), kResultOk);
  // The mask picks a.txt and c.txt in whatever folder they lie, and the exclude then takes c.txt
  // out again; b.log fits no mask.
  ASSERT_EQ(h.Extract(Out(), {"*.txt"}, {"tmp\\*.*"}), kResultOk);
  EXPECT_TRUE(Exists(Out("keep\\a.txt")));
  EXPECT_FALSE(Exists(Out("keep\\b.log")));
  EXPECT_FALSE(Exists(Out("tmp\\c.txt")));
}

TEST_F(Extraction, TestPassWritesNothing) {
  const std::string path = scratch / "t.lbx";
  WriteArchive(path, {}, [&](ArchiveWriter& w) {
    ASSERT_EQ(w.AddFolder(Folder("dir")), kResultOk);
    ASSERT_EQ(w.AddStoredFile(File("dir\\f"), ToBytes("ff")), kResultOk);
  });
  ASSERT_EQ(h.Open(path), kResultOk);
  ExtractOptions options = OptionsFor(Out());
  // Set directly because Test takes no target folder here; with one configured, the missing folder
  // afterwards shows that the pass did not create it.
  h.extractor.SetOptions(kOptionKindExtract, &options);
  EXPECT_EQ(h.Test(), kResultOk);
  EXPECT_FALSE(Exists(Out()));
  EXPECT_EQ(h.recorder.fileStarts.size(), 2u);
  ASSERT_EQ(h.recorder.fileDones.size(), 1u);  // no report for a folder in a test
  EXPECT_EQ(h.recorder.fileDones[0].operation, kOperationTest);
  ASSERT_EQ(h.recorder.totals.size(), 1u);
  EXPECT_EQ(h.recorder.totals[0].mode, kTotalTest);
}

TEST_F(Extraction, TargetThatIsTheArchiveItself) {
  // The archive lies in the target folder under the name of one of its entries.
  ASSERT_TRUE(platform::CreateDirectory(Out().c_str()));
  const std::string path = Out("self.lbx");
  WriteArchive(path, {}, [&](ArchiveWriter& w) {
    // The entry's name differs from the archive's in case, so the target must be recognised as the
    // archive without regard to case.
    ASSERT_EQ(w.AddStoredFile(File("SELF.LBX"), ToBytes("overwritten")), kResultOk);
  });
  const Bytes archive = ReadWholeFile(path);
  ASSERT_EQ(h.Open(path), kResultOk);
  EXPECT_EQ(h.Extract(Out()), kResultTargetIsArchive);
  // Comparing the bytes shows that the archive was refused as a target before anything was written
  // to it.
  EXPECT_EQ(ReadWholeFile(path), archive);
  h.extractor.Close();
  ASSERT_EQ(h.Open(path), kResultOk);
  ExtractOptions options = OptionsFor(Out());
  h.extractor.SetOptions(kOptionKindExtract, &options);
  // With the same target configured a test pass succeeds, since it writes no file that could hit
  // the archive.
  EXPECT_EQ(h.Test(), kResultOk);
}

TEST_F(Extraction, FolderThatCannotBeCreatedEndsThePassAtTheNextFile) {
  ASSERT_TRUE(platform::CreateDirectory(Out().c_str()));
  // A plain file holds the name of the parent folder, so blocker\\sub cannot be created.
  ASSERT_TRUE(WriteWholeFile(Out("blocker"), ToBytes("a file where a folder should go")));
  const std::string path = scratch / "f.lbx";
  WriteArchive(path, {}, [&](ArchiveWriter& w) {
    ASSERT_EQ(w.AddFolder(Folder("blocker\\sub")), kResultOk);
    ASSERT_EQ(w.AddFolder(Folder("fine")), kResultOk);
    ASSERT_EQ(w.AddStoredFile(File("later.txt"), ToBytes("l")), kResultOk);
  });
  ASSERT_EQ(h.Open(path), kResultOk);
  // The failure of the folder is kept while the pass goes on and becomes its final result.
  EXPECT_EQ(h.Extract(Out()), kResultFileAccess);
  EXPECT_TRUE(Exists(Out("fine")));       // the pass went on after the folder ...
  EXPECT_FALSE(Exists(Out("later.txt")));  // ... up to the next file
  // The two reports are those of the folders, the first with the error; later.txt gets none
  // because the pass ends before it is done.
  ASSERT_EQ(h.recorder.fileDones.size(), 2u);
  EXPECT_EQ(h.recorder.fileDones[0].result, kResultFileAccess);
}

}  // namespace
}  // namespace lbx
