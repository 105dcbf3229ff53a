// Encrypted archive directories (Blowfish) and encrypted entries (AES-128,
// AES-256): password queries, reuse, retries after a wrong password, refusals.
#include <gtest/gtest.h>

#include "ArchiveTestSupport.h"
#include "CipherStage.h"

namespace lbx {
namespace {

using namespace archivetest;

// Writes small archives through a CipherStage and reads them back through the harness, to pin down
// when passwords are asked for and what a wrong or refused one leaves behind. Write builds the
// common three-entry archive, encrypting the directory, the entries or both according to its
// arguments. A test then queues answers in the recorder, opens and extracts, and compares the
// recorded queries and reports with the files on disk. The queued answers are used up in order,
// and a query that finds none left counts as a refusal, so they must be set before the call that
// asks.
class Encryption : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(scratch.Ok()); }

  std::string Write(const std::string& name, const std::string& directoryPassword, std::uint32_t cipherType,
                    std::uint64_t volumeSize = 0) {
    const std::string path = scratch / name;
    CipherStage stage(directoryPassword, "entry pw", cipherType);
    ArchiveWriterOptions options;
    // The options hold only the address of the stage, so the stage has to stay alive until
    // WriteArchive has returned.
    options.stage = &stage;
    options.volumeSize = volumeSize;
    options.comment = CommentText::Ansi("hidden comment");
    // An ASSERT inside the lambda leaves only the lambda. Write itself returns a string and could
    // not hold one, because ASSERT needs a void function.
    WriteArchive(path, options, [&](ArchiveWriter& w) {
      ASSERT_EQ(w.AddFolder(Folder("dir")), kResultOk);
      ASSERT_EQ(w.AddStoredFile(File("dir\\f.txt"), ToBytes("first file")), kResultOk);
      ASSERT_EQ(w.AddStoredFile(File("g.bin"), big), kResultOk);
    });
    return path;
  }
  std::string Out(const std::string& name = "") const { return name.empty() ? scratch / "out" : scratch / ("out\\" + name); }

  // Members are destroyed in reverse order, so the harness goes before the folder that holds the
  // files it worked on.
  ScratchFolder scratch;
  ExtractorHarness h;
  const Bytes big = Pattern(3000, 5);
};

TEST_F(Encryption, DirectoryPasswordIsAskedOnceAndReused) {
  const std::string path = Write("dir.lbx", "directory pw", 0);
  h.recorder.archivePasswords = {"directory pw"};
  ASSERT_EQ(h.Open(path), kResultOk);
  // The comment can be read straight after Open, so the password query belongs to Open and not to
  // the first listing.
  EXPECT_STREQ(h.extractor.ArchiveComment(), "hidden comment");
  ArchiveInfo info{};
  ASSERT_EQ(h.List({}, &info), kResultOk);
  EXPECT_EQ(h.ListedNames(), (std::vector<std::string>{"dir\\", "dir\\f.txt", "g.bin"}));
  EXPECT_EQ(info.encryptedDirectory, 1u);
  ASSERT_EQ(h.Extract(Out()), kResultOk);
  EXPECT_EQ(ReadWholeFile(Out("g.bin")), big);
  // Open, List and Extract together make a single query. A count of 2 would mean that a later pass
  // had dropped the accepted password.
  ASSERT_EQ(h.recorder.archivePasswordQueries.size(), 1u);
  EXPECT_EQ(h.recorder.archivePasswordQueries[0].previous, "");
  EXPECT_EQ(h.recorder.archivePasswordQueries[0].fileName, "dir.lbx");
}

TEST_F(Encryption, WrongDirectoryPasswordIsAskedAgainWithThePreviousAttempt) {
  const std::string path = Write("dir.lbx", "directory pw", 0);
  h.recorder.archivePasswords = {"wrong", "also wrong", "directory pw"};
  ASSERT_EQ(h.Open(path), kResultOk);
  ASSERT_EQ(h.recorder.archivePasswordQueries.size(), 3u);
  EXPECT_EQ(h.recorder.archivePasswordQueries[1].previous, "wrong");
  EXPECT_EQ(h.recorder.archivePasswordQueries[2].previous, "also wrong");
  h.extractor.Close();

  h.recorder = Recorder{};
  // The new Recorder drops the old answers and queries, so the second query here finds no answer.
  h.recorder.archivePasswords = {"wrong"};  // then refused
  EXPECT_EQ(h.Open(path), kResultCancelled);
  h.extractor.Close();
  // A missing password callback ends like a refusal: Open gives up with the cancelled code.
  h.customize = [](ExtractCallbacks& callbacks) { callbacks.onArchivePassword.function = nullptr; };
  EXPECT_EQ(h.Open(path), kResultCancelled);
}

TEST_F(Encryption, EntriesUnderBothCiphers) {
  for (std::uint32_t cipher : {kCipherAes128, kCipherAes256}) {
    const std::string path = Write("e" + std::to_string(cipher) + ".lbx", "", cipher);
    h.recorder = Recorder{};
    h.recorder.filePasswords = {"entry pw"};
    ASSERT_EQ(h.Open(path), kResultOk);
    ArchiveInfo info{};
    ASSERT_EQ(h.List({}, &info), kResultOk);
    EXPECT_EQ(info.cipherKind, cipher == kCipherAes128 ? 2u : 4u);
    // Each cipher gets its own output folder, so the second round does not run into files of the
    // first and raise replace queries.
    const std::string out = Out(std::to_string(cipher));
    ASSERT_EQ(h.Extract(out), kResultOk) << cipher;
    EXPECT_EQ(ReadWholeFile(out + "\\dir\\f.txt"), ToBytes("first file"));
    EXPECT_EQ(ReadWholeFile(out + "\\g.bin"), big);
    // One query serves every entry that accepts the password.
    ASSERT_EQ(h.recorder.filePasswordQueries.size(), 1u);
    EXPECT_EQ(h.recorder.filePasswordQueries[0].previous, "");
    // The query carries the bare file name, although the entry is stored as dir\f.txt. The folder
    // before it needs no password.
    EXPECT_EQ(h.recorder.filePasswordQueries[0].fileName, "f.txt");
    h.extractor.Close();
  }
}

TEST_F(Encryption, WrongEntryPasswordIsRetried) {
  const std::string path = Write("e.lbx", "", kCipherAes256);
  h.recorder.filePasswords = {"bad", "worse", "entry pw"};
  ASSERT_EQ(h.Open(path), kResultOk);
  ASSERT_EQ(h.Extract(Out()), kResultOk);
  EXPECT_EQ(ReadWholeFile(Out("dir\\f.txt")), ToBytes("first file"));
  ASSERT_EQ(h.recorder.filePasswordQueries.size(), 3u);
  EXPECT_EQ(h.recorder.filePasswordQueries[1].previous, "bad");
  EXPECT_EQ(h.recorder.filePasswordQueries[2].previous, "worse");
  // The failed attempts are not reported as done.
  EXPECT_EQ(h.recorder.fileDones.size(), 3u);
  for (const FileDone& done : h.recorder.fileDones) EXPECT_EQ(done.result, kResultOk);
}

TEST_F(Encryption, RefusedEntryPassword) {
  const std::string path = Write("e.lbx", "", kCipherAes128);
  h.recorder.filePasswords = {"bad"};
  ASSERT_EQ(h.Open(path), kResultOk);
  // The first query gets "bad" and the retry finds no answer, which cancels the pass.
  EXPECT_EQ(h.Extract(Out()), kResultCancelled);
  EXPECT_FALSE(Exists(Out("dir\\f.txt")));  // created for the entry, removed again
  h.extractor.Close();

  // A skipped entry is decoded all the same, and a refusal leaves the
  // existing file as it was.
  ASSERT_TRUE(WriteWholeFile(Out("dir\\f.txt"), ToBytes("existing")));
  h.recorder = Recorder{};
  h.recorder.replaceReplies = {kReplaceSkip};
  ASSERT_EQ(h.Open(path), kResultOk);
  EXPECT_EQ(h.Extract(Out()), kResultCancelled);
  // No password is queued here, so the very first query is already the refusal.
  EXPECT_EQ(h.recorder.filePasswordQueries.size(), 1u);
  EXPECT_EQ(ReadWholeFile(Out("dir\\f.txt")), ToBytes("existing"));
  h.extractor.Close();

  h.recorder = Recorder{};
  h.recorder.replaceReplies = {kReplaceSkip};
  h.recorder.filePasswords = {"entry pw"};
  ASSERT_EQ(h.Open(path), kResultOk);
  // With the right password the skipped entry is passed over and g.bin is still written. One skip
  // reply is enough, as neither cancelled pass got as far as g.bin.
  EXPECT_EQ(h.Extract(Out()), kResultOk);
  EXPECT_EQ(ReadWholeFile(Out("dir\\f.txt")), ToBytes("existing"));
  EXPECT_EQ(ReadWholeFile(Out("g.bin")), big);
}

TEST_F(Encryption, EncryptedDirectoryAndEntriesAcrossVolumes) {
  const std::string path = Write("v.lbx", "directory pw", kCipherAes128, 1200);
  h.recorder.archivePasswords = {"directory pw"};
  h.recorder.filePasswords = {"wrong", "entry pw"};
  ASSERT_EQ(h.Open(path), kResultOk);
  ASSERT_EQ(h.Extract(Out()), kResultOk);
  EXPECT_EQ(ReadWholeFile(Out("g.bin")), big);
  EXPECT_EQ(h.recorder.archivePasswordQueries.size(), 1u);
  // The two files hold 3010 bytes, more than two volumes of 1200 can take, so there are at least
  // three volumes. The totals are announced anew along the way, unlike the single one of a
  // one-volume pass.
  EXPECT_GE(h.recorder.totals.size(), 3u);
}

TEST_F(Encryption, WrongPasswordOnASplitEntryStartsAgainInItsFirstVolume) {
  const std::string path = scratch / "split.lbx";
  CipherStage stage("", "entry pw", kCipherAes256);
  ArchiveWriterOptions options;
  options.stage = &stage;
  options.volumeSize = 1000;
  std::vector<std::string> volumes;
  WriteArchive(
      path, options, [&](ArchiveWriter& w) { ASSERT_EQ(w.AddStoredFile(File("g.bin"), big), kResultOk); }, &volumes);
  // Without this the test could pass on an entry that was never split: 3000 bytes in volumes of
  // 1000 need three or more.
  ASSERT_GE(volumes.size(), 3u);
  h.recorder.filePasswords = {"wrong", "entry pw"};
  ASSERT_EQ(h.Open(path), kResultOk);
  ASSERT_EQ(h.Extract(Out()), kResultOk);
  EXPECT_EQ(ReadWholeFile(Out("g.bin")), big);
  EXPECT_EQ(h.recorder.filePasswordQueries.size(), 2u);
  // Neither the failed attempt nor the change of volume adds a report: the split entry is done
  // once.
  ASSERT_EQ(h.recorder.fileDones.size(), 1u);
}

}  // namespace
}  // namespace lbx
