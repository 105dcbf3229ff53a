// Archives written with the encryption stage and read back by the extractor:
// AES-128 and AES-256 entries, enciphered directories, solid runs and entries
// split across volumes; the right password, wrong ones answered before the
// right one, and a refusal that leaves no file behind.
#include <gtest/gtest.h>

#include <map>

#include "ArchiveTestSupport.h"
#include "crypto/Aes.h"
#include "packer/EncryptionStage.h"

namespace lbx {
namespace {

using namespace archivetest;

// Write uses it for both the entries and the directory; different passwords for the two are
// covered by EncryptedPasswords.
constexpr const char* kPassword = "open sesame";

// One way of writing the test archive. A volumeSize of 0 means the archive is not split; otherwise
// it is the upper limit for each volume file in bytes.
struct Case {
  const char* label;
  std::uint32_t cipherType;  // 0: entries plain
  bool directory;
  bool solid;
  std::uint64_t volumeSize;
};

// The labels also become the test names once everything but letters and digits is dropped, so they
// must still differ after that. With AES, b.bin alone pads to 5008 bytes, so a limit of 1500 needs
// at least four volumes and one of 1100 at least five.
const Case kCases[] = {
    {"AES-256 entries", kCipherAes256, false, false, 0},
    {"AES-128 entries, solid", kCipherAes128, false, true, 0},
    {"AES-256 entries across volumes", kCipherAes256, false, false, 1500},
    {"enciphered directory only", 0, true, false, 0},
    {"directory and AES-128, solid, across volumes", kCipherAes128, true, true, 1500},
    {"directory and AES-256 across volumes", kCipherAes256, true, false, 1100},
};

// Regular files below folder (relative name with backslashes -> contents).
void CollectFiles(const std::string& folder, const std::string& prefix, std::map<std::string, Bytes>* files) {
  platform::FindData entry;
  const platform::FindHandle search = platform::FindFirstFile((folder + "\\*").c_str(), &entry);
  // A folder that cannot be searched adds nothing, so an output folder that was never created
  // reads as an empty map.
  if (search == platform::kInvalidFindHandle) return;
  do {
    const std::string name = entry.fileName;
    // Following these two entries would make the recursion run in circles.
    if (name == "." || name == "..") continue;
    // Folders are walked but not recorded, so an empty folder leaves no trace in the map.
    if (entry.fileAttributes & platform::kAttributeDirectory) {
      CollectFiles(folder + "\\" + name, prefix + name + "\\", files);
    } else {
      (*files)[prefix + name] = ReadWholeFile(folder + "\\" + name);
    }
  } while (platform::FindNextFile(search, &entry));
  platform::FindClose(search);
}

// Writes one archive per case in SetUp and leaves each test to open it through the harness with
// its own queued passwords. The scratch folder is declared before path and out, because their
// initializers use it and members are built in order of declaration.
class EncryptedArchive : public testing::TestWithParam<Case> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(scratch.Ok());
    // The sizes cover a partial AES block (5 bytes pad to 16), a long entry (5000 to 5008), a
    // medium one (1234 to 1248) and an entry without data.
    contents = {{"docs\\a.txt", ToBytes("alpha")},
                {"b.bin", Pattern(5000, 11)},
                {"c.bin", Pattern(1234, 12)},
                {"empty.txt", {}}};
    // A fatal failure in here only returns from Write, but GoogleTest then skips the test body
    // because SetUp has failed.
    Write(GetParam());
  }

  void Write(const Case& c) {
    // The options hold only a pointer to the stage, so it must live until WriteArchive has
    // returned.
    EncryptionStage stage;
    if (c.cipherType != 0) {
      ASSERT_EQ(stage.SetEntryPassword(c.cipherType, kPassword), kResultOk);
    }
    if (c.directory) stage.SetDirectoryPassword(kPassword);
    ArchiveWriterOptions options;
    options.stage = &stage;
    options.solid = c.solid;
    options.volumeSize = c.volumeSize;
    options.comment = CommentText::Ansi("archive comment");
    WriteArchive(
        path, options,
        [&](ArchiveWriter& w) {
          ASSERT_EQ(w.AddFolder(Folder("docs")), kResultOk);
          // The entry split across volumes comes first, so that a wrong
          // password has it decoded into later volumes and written in part.
          for (const char* name : {"b.bin", "docs\\a.txt", "c.bin", "empty.txt"}) {
            // A failed assertion leaves just this lambda, so the writing goes on outside it and
            // the failure is reported at the end.
            ASSERT_EQ(w.AddStoredFile(File(name), contents.at(name)), kResultOk);
          }
        },
        &volumes);
  }

  // Keys have the same form as those in contents, so that the two maps can be compared directly.
  std::map<std::string, Bytes> Extracted() const {
    std::map<std::string, Bytes> files;
    CollectFiles(out, "", &files);
    return files;
  }

  ScratchFolder scratch;
  const std::string path = scratch / "arc.lbx";
  const std::string out = scratch / "out";
  std::map<std::string, Bytes> contents;
  std::vector<std::string> volumes;
  ExtractorHarness h;
};

TEST_P(EncryptedArchive, TheRightPasswordOpensEverything) {
  const Case& c = GetParam();
  if (c.volumeSize != 0) {
    // Makes sure that the archive was really split; otherwise the volume cases would pass without
    // testing anything across volumes.
    ASSERT_GE(volumes.size(), 3u);
    // The writer plans volumes with the enciphered sizes.
    for (const std::string& volume : volumes) EXPECT_LE(ReadWholeFile(volume).size(), c.volumeSize) << volume;
  }
  // Two openings (a pass leaves the extractor at the last volume it read),
  // each with one password query of each kind in use: an accepted password
  // serves every later block and entry until Close.
  h.recorder.filePasswords = {kPassword, kPassword};
  h.recorder.archivePasswords = {kPassword, kPassword};
  ASSERT_EQ(h.Open(path), kResultOk);
  EXPECT_STREQ(h.extractor.ArchiveComment(), "archive comment");
  ArchiveInfo info{};
  ASSERT_EQ(h.List({}, &info), kResultOk);
  // Entries are listed in the order they were added, and the folder shows up with a trailing
  // backslash.
  EXPECT_EQ(h.ListedNames(), (std::vector<std::string>{"docs\\", "b.bin", "docs\\a.txt", "c.bin", "empty.txt"}));
  EXPECT_EQ(info.encryptedDirectory, c.directory ? 1u : 0u);
  EXPECT_EQ(info.cipherKind, c.cipherType == kCipherAes128 ? 2u : c.cipherType == kCipherAes256 ? 4u : 0u);
  ASSERT_EQ(h.Test(), kResultOk);
  h.extractor.Close();
  ASSERT_EQ(h.Open(path), kResultOk);
  ASSERT_EQ(h.Extract(out), kResultOk);
  EXPECT_EQ(Extracted(), contents);
  // One query per opening: List and Test share the directory password that was accepted during the
  // first Open.
  EXPECT_EQ(h.recorder.archivePasswordQueries.size(), c.directory ? 2u : 0u);
  // Again one per opening, although three of the entries have data. Asking for each entry would
  // give a higher count.
  EXPECT_EQ(h.recorder.filePasswordQueries.size(), c.cipherType != 0 ? 2u : 0u);
}

TEST_P(EncryptedArchive, WrongPasswordsAreAskedAgainUntilTheRightOne) {
  const Case& c = GetParam();
  // Each queue hands out its answers in order, and the right one comes last, so every earlier
  // answer has to be refused first.
  h.recorder.filePasswords = {"wrong", "still wrong", kPassword};
  h.recorder.archivePasswords = {"wrong", kPassword};
  ASSERT_EQ(h.Open(path), kResultOk);
  ASSERT_EQ(h.Extract(out), kResultOk);
  EXPECT_EQ(Extracted(), contents);
  if (c.directory) {
    ASSERT_EQ(h.recorder.archivePasswordQueries.size(), 2u);
    // A repeated query carries the answer that was just refused, so the second query names the
    // first answer.
    EXPECT_EQ(h.recorder.archivePasswordQueries[1].previous, "wrong");
  }
  if (c.cipherType != 0) {
    ASSERT_EQ(h.recorder.filePasswordQueries.size(), 3u);
    // b.bin is the first entry with data, so the first query must be for it.
    EXPECT_EQ(h.recorder.filePasswordQueries[0].fileName, "b.bin");
    EXPECT_EQ(h.recorder.filePasswordQueries[2].previous, "still wrong");
  }
  // The failed attempts are not reported as files done.
  EXPECT_EQ(h.recorder.fileDones.size(), 5u);
  for (const FileDone& done : h.recorder.fileDones) EXPECT_EQ(done.result, kResultOk) << done.name;
}

TEST_P(EncryptedArchive, ARefusalAfterAWrongPasswordLeavesNoFile) {
  const Case& c = GetParam();
  // With plain entries the directory password is the only one in use, so the refusal already comes
  // from Open and there is nothing to extract.
  if (c.cipherType == 0) {
    h.recorder.archivePasswords = {"wrong"};
    EXPECT_EQ(h.Open(path), kResultCancelled);
    // The first query gets the wrong answer, and the second finds the queue empty, which counts as
    // a refusal.
    EXPECT_EQ(h.recorder.archivePasswordQueries.size(), 2u);
    return;
  }
  // The directory is opened; the entries are refused after one wrong try.
  h.recorder.archivePasswords = {kPassword};
  h.recorder.filePasswords = {"wrong"};
  const ResultCode opened = h.Open(path);
  ASSERT_EQ(opened, kResultOk);
  EXPECT_EQ(h.Extract(out), kResultCancelled);
  // By now b.bin may have been written in part under the wrong key, so the empty map shows that
  // the partial file was removed as well.
  EXPECT_EQ(Extracted(), (std::map<std::string, Bytes>{}));
  EXPECT_EQ(h.recorder.filePasswordQueries.size(), 2u);
  h.extractor.Close();

  // Without a password callback at all the entry is refused the same way.
  h.recorder = Recorder{};
  h.recorder.archivePasswords = {kPassword};
  // Only the file password callback is removed; the directory must still open for the entry to be
  // reached.
  h.customize = [](ExtractCallbacks& callbacks) { callbacks.onFilePassword.function = nullptr; };
  ASSERT_EQ(h.Open(path), kResultOk);
  EXPECT_EQ(h.Extract(out), kResultCancelled);
  EXPECT_EQ(Extracted(), (std::map<std::string, Bytes>{}));
}

INSTANTIATE_TEST_SUITE_P(Kinds, EncryptedArchive, testing::ValuesIn(kCases), [](const auto& param) {
  std::string name;
  // GoogleTest accepts no spaces or punctuation in a test name, so "AES-128 entries, solid"
  // becomes "AES128entriessolid".
  for (const char* p = param.param.label; *p != '\0'; ++p) {
    if ((*p >= 'a' && *p <= 'z') || (*p >= 'A' && *p <= 'Z') || (*p >= '0' && *p <= '9')) name += *p;
  }
  return name;
});

// For passwords that do not fit the case table: each test writes its own archive of two equal
// files through Write.
class EncryptedPasswords : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(scratch.Ok()); }

  // A null directoryPassword leaves the directory plain, and a cipherType of 0 leaves the entries
  // plain, in which case entryPassword is ignored.
  std::string Write(const std::string& name, std::uint32_t cipherType, const std::string& entryPassword,
                    const std::string* directoryPassword) {
    const std::string path = scratch / name;
    EncryptionStage stage;
    if (cipherType != 0) {
      // Assertions that end the function need a void return type, so a failure here is only
      // recorded.
      EXPECT_EQ(stage.SetEntryPassword(cipherType, entryPassword), kResultOk);
    }
    if (directoryPassword != nullptr) stage.SetDirectoryPassword(*directoryPassword);
    ArchiveWriterOptions options;
    options.stage = &stage;
    WriteArchive(path, options, [&](ArchiveWriter& w) {
      ASSERT_EQ(w.AddStoredFile(File("one.bin"), data), kResultOk);
      ASSERT_EQ(w.AddStoredFile(File("two.bin"), data), kResultOk);
    });
    return path;
  }

  ScratchFolder scratch;
  const Bytes data = Pattern(777, 4);
};

TEST_F(EncryptedPasswords, AnEmptyAes256PasswordIsTheAllZeroKey) {
  const std::string path = Write("empty.lbx", kCipherAes256, "", nullptr);
  ExtractorHarness h;
  // An empty password is never kept as the one in use: every entry asks.
  h.recorder.filePasswords = {"not empty", "", ""};
  ASSERT_EQ(h.Open(path), kResultOk);
  ASSERT_EQ(h.Extract(scratch / "out"), kResultOk);
  EXPECT_EQ(ReadWholeFile(scratch / "out\\one.bin"), data);
  EXPECT_EQ(ReadWholeFile(scratch / "out\\two.bin"), data);
  // The first file takes two queries, one refused and one accepted, and the second file takes the
  // third.
  EXPECT_EQ(h.recorder.filePasswordQueries.size(), 3u);
}

TEST_F(EncryptedPasswords, DirectoryPasswordsOf300And260CharactersOpenTheSameArchive) {
  std::string longPassword;
  // The letters run on through the alphabet, so cutting the text at 259 or 260 characters gives
  // different passwords.
  for (int i = 0; i < 300; ++i) longPassword += static_cast<char>('A' + i % 26);
  const std::string path = Write("long.lbx", 0, "", &longPassword);
  for (const std::string& answer : {longPassword, longPassword.substr(0, 260)}) {
    // A new harness for each answer keeps the password accepted in one round from serving the
    // next.
    ExtractorHarness h;
    h.recorder.archivePasswords = {answer};
    ASSERT_EQ(h.Open(path), kResultOk) << answer.size();
    ASSERT_EQ(h.Extract(scratch / "out"), kResultOk);
    EXPECT_EQ(ReadWholeFile(scratch / "out\\two.bin"), data);
    EXPECT_EQ(h.recorder.archivePasswordQueries.size(), 1u);
  }
  ExtractorHarness h;
  // One character short of the 260 that count, so the key differs and the answer is refused. The
  // second query then finds no answer left and cancels the opening.
  h.recorder.archivePasswords = {longPassword.substr(0, 259)};
  EXPECT_EQ(h.Open(path), kResultCancelled);
  EXPECT_EQ(h.recorder.archivePasswordQueries.size(), 2u);
}

TEST_F(EncryptedPasswords, DirectoryAndEntriesUnderDifferentPasswords) {
  const std::string directory = "for the names";
  const std::string path = Write("two.lbx", kCipherAes128, "for the data", &directory);
  ExtractorHarness h;
  // Each kind is first offered the other's password, which must be refused. Two queries of each
  // kind show that neither password is tried for the other purpose unasked.
  h.recorder.archivePasswords = {"for the data", "for the names"};
  h.recorder.filePasswords = {"for the names", "for the data"};
  ASSERT_EQ(h.Open(path), kResultOk);
  ASSERT_EQ(h.Extract(scratch / "out"), kResultOk);
  EXPECT_EQ(ReadWholeFile(scratch / "out\\one.bin"), data);
  EXPECT_EQ(h.recorder.archivePasswordQueries.size(), 2u);
  EXPECT_EQ(h.recorder.filePasswordQueries.size(), 2u);
}

}  // namespace
}  // namespace lbx
