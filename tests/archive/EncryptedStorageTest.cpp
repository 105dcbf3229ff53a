// What the encryption stage stores, checked byte by byte with keys derived
// here from the digests and the raw key expansions (not through the key
// set-up the stage and the reader share): AES entry data in whole blocks with
// zero padding and the entry's cipher flag, and an enciphered directory of
// length-prefixed Blowfish blocks behind a plain main header.
#include <gtest/gtest.h>

#include "ArchiveTestSupport.h"
#include "crypto/Aes.h"
#include "crypto/Blowfish.h"
#include "crypto/Md5.h"
#include "crypto/Sha256.h"
#include "packer/EncryptionStage.h"

namespace lbx {
namespace {

using namespace archivetest;

// Low byte first: the bytes 0x34 0x12 give 0x1234. There is no range check, so the caller must
// know that both bytes exist.
std::uint16_t Le16(const Bytes& b, std::size_t at) { return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8)); }
std::uint32_t Le32(const Bytes& b, std::size_t at) {
  // The upper half is widened before the shift, since a 16-bit value would be promoted to a signed
  // int and 0x8000 or more would overflow it.
  return static_cast<std::uint32_t>(Le16(b, at)) | (static_cast<std::uint32_t>(Le16(b, at + 2)) << 16);
}

Bytes Md5(const std::string& text) {
  Bytes digest(16);
  Md5Context context;
  Md5Init(&context);
  Md5Update(&context, text.data(), static_cast<std::uint32_t>(text.size()));
  Md5Final(&context, digest.data());
  return digest;
}

// The entry key by the format's rule: MD5 for AES-128, SHA-256 for AES-256,
// except that an empty AES-256 password gives the all-zero key.
AesKeySchedule DecipheringKey(std::uint32_t cipherType, const std::string& password) {
  Bytes key;
  if (cipherType == kCipherAes128) {
    key = Md5(password);
  } else {
    // Starts as 32 zero bytes, which the digest overwrites unless the password is empty.
    key.assign(32, 0);
    if (!password.empty()) {
      Sha256Context context;
      Sha256Init(&context);
      Sha256Update(&context, password.data(), static_cast<std::uint32_t>(password.size()));
      Sha256Final(&context, key.data());
    }
  }
  AesKeySchedule schedule{};
  // The key length selects the variant, 16 bytes for AES-128 and 32 for AES-256. The schedule is
  // for deciphering, because the tests undo what the stage did.
  EXPECT_EQ(AesExpandKey(key.data(), static_cast<std::uint32_t>(key.size()), kAesDecipher, &schedule), 1);
  return schedule;
}

// One plain block of an enciphered directory, with where it was stored.
struct OpenedBlock {
  // Position in the file of the two length bytes, not of the enciphered data behind them.
  std::size_t offset = 0;
  // The length as stored: it includes the padding but not its own two bytes.
  std::uint32_t storedLength = 0;
  // The deciphered block cut to the size in its own head, without padding.
  Bytes block;
};

// Walks an archive file (main header of the default size at offset 0) whose
// directory is enciphered, group by group by the format's rules, and checks
// every stored block: a length that is a multiple of 8, padding of at most 7
// zero bytes, a valid check. Packed data are collected per file entry.
struct DirectoryWalk {
  // Stays empty when the whole walk succeeds, so callers must check it before they trust the other
  // fields.
  std::string error;
  std::vector<OpenedBlock> blocks;
  std::vector<Bytes> packedData;
  bool endsAtEndBlock = false;
};

DirectoryWalk WalkEncipheredDirectory(const Bytes& file, const std::string& password) {
  DirectoryWalk walk;
  BlowfishKeySchedule schedule;
  const Bytes key = Md5(password);
  BlowfishExpandKey(key.data(), 16, &schedule);
  std::size_t at = format::kMainHeaderDefaultSize;
  // Opens the block at the current position. The position moves on and the block is recorded only
  // when all checks have passed; otherwise the error is set and the result is false.
  auto open = [&](OpenedBlock* opened) {
    // The comma sets the error first and then returns false; the other checks below use the same
    // form.
    if (at + 2 > file.size()) return walk.error = "length cut short at " + std::to_string(at), false;
    opened->offset = at;
    opened->storedLength = Le16(file, at);
    const std::uint32_t length = opened->storedLength;
    if (length % 8 != 0 || length < 8) return walk.error = "length " + std::to_string(length), false;
    if (at + 2 + length > file.size()) return walk.error = "block cut short at " + std::to_string(at), false;
    Bytes bytes(file.begin() + static_cast<std::ptrdiff_t>(at + 2),
                file.begin() + static_cast<std::ptrdiff_t>(at + 2 + length));
    BlowfishDecrypt(bytes.data(), length, &schedule);
    // The head takes 7 bytes: the check at 0, the type at 2, the flags at 3 and the size at 5. A
    // block of 13 bytes must be stored as 16, with 3 bytes of padding; stored as 24 it would have
    // 11 and be refused.
    const std::uint32_t size = Le16(bytes, 5);
    if (size < 7 || size > length || length - size >= 8) return walk.error = "padding at " + std::to_string(at), false;
    for (std::uint32_t i = size; i < length; ++i) {
      if (bytes[i] != 0) return walk.error = "padding not zero at " + std::to_string(at), false;
    }
    // The check covers the block from its type byte to its end without the padding. It keeps the
    // low 16 bits of the running CRC, with no final inversion.
    if ((Crc32Update(0xFFFFFFFFu, bytes.data() + 2, size - 2) & 0xFFFFu) != Le16(bytes, 0)) {
      return walk.error = "check fails at " + std::to_string(at), false;
    }
    bytes.resize(size);
    opened->block = std::move(bytes);
    at += 2 + length;
    walk.blocks.push_back(*opened);
    return true;
  };
  while (at < file.size() && !walk.endsAtEndBlock) {
    OpenedBlock head;
    if (!open(&head)) return walk;
    const std::uint8_t type = head.block[2];
    const std::uint16_t flags = Le16(head.block, 3);
    if (type == format::kTypeEnd) walk.endsAtEndBlock = true;
    // Blocks of other types stand alone. The end block passes here too, and the loop condition
    // then stops the walk.
    if (type != format::kTypeFile && type != format::kTypeDirectory) continue;
    OpenedBlock last = head;
    // Each block tells by its own flag whether another follows it, so the test looks at the block
    // opened last and not at the head.
    while (Le16(last.block, 3) & format::kChainedBlockFollows) {
      if (!open(&last)) return walk;
    }
    OpenedBlock comment;
    // The comment comes after the chain, but it is announced by the flags of the head.
    if ((flags & format::kEntryComment) && !open(&comment)) return walk;
    if (type == format::kTypeFile) {
      std::uint64_t packed = Le32(head.block, 25);
      // The size is split: the low 32 bits stand at offset 25, and the high 32 bits at offset 33
      // only when the flag for large sizes is set.
      if (flags & format::kFileLargeSizes) packed |= static_cast<std::uint64_t>(Le32(head.block, 33)) << 32;
      if (at + packed > file.size()) return walk.error = "packed data cut short", walk;
      walk.packedData.emplace_back(file.begin() + static_cast<std::ptrdiff_t>(at),
                                   file.begin() + static_cast<std::ptrdiff_t>(at + packed));
      // The packed data are not length-prefixed blocks, so the walk steps over them by their size
      // to reach the next head.
      at += packed;
    }
  }
  // The walk stops at the end block, so anything behind it leaves the position short of the file
  // size.
  if (at != file.size()) walk.error = "bytes after the end block";
  return walk;
}

class EncryptedStorage : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(scratch.Ok()); }
  ScratchFolder scratch;
};

TEST_F(EncryptedStorage, EntryDataAreWholeAesBlocksUnderTheDigestKey) {
  // The sizes lie on both sides of a block border: 1 pads to 16, 16 stays 16, 17 pads to 32, and
  // 70001 to 70016. The password of 271 characters is the longest that the stage accepts.
  const struct {
    std::uint32_t cipherType;
    std::string password;
    std::size_t size;
  } cases[] = {
      {kCipherAes128, "pw", 1},       {kCipherAes128, "pw", 16},       {kCipherAes128, "pw", 17},
      {kCipherAes256, "pw", 15},      {kCipherAes256, "pw", 16},       {kCipherAes256, "pw", 70001},
      {kCipherAes256, "", 33},        {kCipherAes128, "", 33},         {kCipherAes128, std::string(271, 'k'), 40},
  };
  int index = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE("cipher " + std::to_string(c.cipherType) + ", password of " + std::to_string(c.password.size()) +
                 ", " + std::to_string(c.size) + " bytes");
    // All cases share one scratch folder, so the index keeps their archives apart.
    const std::string path = scratch / ("e" + std::to_string(index++) + ".lbx");
    EncryptionStage stage;
    ASSERT_EQ(stage.SetEntryPassword(c.cipherType, c.password), kResultOk);
    ArchiveWriterOptions options;
    options.stage = &stage;
    const Bytes plain = Pattern(c.size, 9);
    WriteArchive(path, options, [&](ArchiveWriter& w) { ASSERT_EQ(w.AddStoredFile(File("f.bin"), plain), kResultOk); });

    const Bytes file = ReadWholeFile(path);
    // The main header must announce enciphered entries but not an enciphered directory.
    EXPECT_EQ(Le16(file, 3) & (format::kMainEncryptedEntries | format::kMainEncryptedDirectory),
              format::kMainEncryptedEntries);
    ExtractorHarness h;
    ASSERT_EQ(h.Open(path), kResultOk);
    ASSERT_EQ(h.List(), kResultOk);
    ASSERT_EQ(h.entries.size(), 1u);
    const EntryRecord& entry = h.entries[0].record;
    EXPECT_EQ(entry.flags & (format::kFileAes128 | format::kFileAes256),
              c.cipherType == kCipherAes128 ? format::kFileAes128 : format::kFileAes256);
    EXPECT_EQ(entry.unpackedSize, c.size);
    // Rounds up to whole blocks. It ends the test on failure because packedSize is used below to
    // cut the data out of the file.
    ASSERT_EQ(entry.packedSize, (c.size + 15) / 16 * 16);
    // The check is taken over the plain bytes, before padding and enciphering.
    EXPECT_EQ(entry.dataCrc, RawCrc(plain));

    // The packed data begin right behind the entry's header group.
    const std::size_t start = static_cast<std::size_t>(entry.headerPosition + entry.groupSize);
    Bytes stored(file.begin() + static_cast<std::ptrdiff_t>(start),
                 file.begin() + static_cast<std::ptrdiff_t>(start + entry.packedSize));
    const AesKeySchedule key = DecipheringKey(c.cipherType, c.password);
    AesDecrypt(stored.data(), static_cast<std::uint32_t>(stored.size()), &key);
    Bytes padded = plain;
    // Comparing with the zero-filled plain data checks the padding bytes too, which an extracted
    // file would not show.
    padded.resize(stored.size(), 0);
    EXPECT_EQ(stored, padded);
  }
}

TEST_F(EncryptedStorage, AnEntryWithoutDataStaysUnmarked) {
  const std::string path = scratch / "empty.lbx";
  EncryptionStage stage;
  ASSERT_EQ(stage.SetEntryPassword(kCipherAes256, "pw"), kResultOk);
  ArchiveWriterOptions options;
  options.stage = &stage;
  WriteArchive(path, options, [&](ArchiveWriter& w) { ASSERT_EQ(w.AddStoredFile(File("none"), {}), kResultOk); });
  ExtractorHarness h;
  ASSERT_EQ(h.Open(path), kResultOk);
  ASSERT_EQ(h.List(), kResultOk);
  ASSERT_EQ(h.entries.size(), 1u);
  EXPECT_EQ(h.entries[0].record.packedSize, 0u);
  // Although the stage has a password set, an entry with nothing to encipher is listed as plain.
  EXPECT_EQ(h.entries[0].record.cipherType, 0u);
}

TEST_F(EncryptedStorage, DirectoryBlocksAreLengthPrefixedBlowfishBehindAPlainMainHeader) {
  const std::string path = scratch / "dir.lbx";
  EncryptionStage stage;
  stage.SetDirectoryPassword("directory pw");
  ArchiveWriterOptions options;
  options.stage = &stage;
  options.comment = CommentText::Ansi("archive note");
  const Bytes content = ToBytes("the contents stay as they are");
  WriteArchive(path, options, [&](ArchiveWriter& w) {
    ASSERT_EQ(w.AddFolder(Folder("docs")), kResultOk);
    // Two chained blocks and a comment make the header group long enough to take the walk through
    // each of its steps.
    FileEntry entry = File("docs\\a.txt");
    entry.chained.push_back(ExactTimesBlock({1, 2}, {3, 4}, {5, 6}));
    entry.chained.push_back(TaggedBlock("SULB"));
    entry.comment = CommentText::Ansi("entry note");
    ASSERT_EQ(w.AddStoredFile(entry, content), kResultOk);
  });

  const Bytes file = ReadWholeFile(path);
  ASSERT_GE(file.size(), format::kMainHeaderDefaultSize);
  EXPECT_EQ(file[2], format::kTypeMain);
  // Compared in full, so a flag for enciphered entries would fail here, as no entry password was
  // set.
  EXPECT_EQ(Le16(file, 3), format::kMainEncryptedDirectory | format::kMainComment);
  // The signature can be read at its usual place because the main header is not enciphered.
  EXPECT_EQ(std::string(file.begin() + 7, file.begin() + 12), "-lbx-");

  const DirectoryWalk walk = WalkEncipheredDirectory(file, "directory pw");
  ASSERT_EQ(walk.error, "");
  EXPECT_TRUE(walk.endsAtEndBlock);
  std::string types;
  for (const OpenedBlock& opened : walk.blocks) types += static_cast<char>(opened.block[2]);
  // In order: the archive comment, the folder, the file, its two chained blocks, its comment and
  // the end block.
  EXPECT_EQ(types, "CVDIICS");
  // Only the directory is enciphered: the stored data are the file's bytes.
  ASSERT_EQ(walk.packedData.size(), 1u);
  EXPECT_EQ(walk.packedData[0], content);
  // No name is readable in the file.
  const std::string bytes(file.begin(), file.end());
  // The file contents are stored plain, so they must not contain these words themselves. "note"
  // occurs in both comments, and "docs" in both entry names.
  EXPECT_EQ(bytes.find("docs"), std::string::npos);
  EXPECT_EQ(bytes.find("note"), std::string::npos);
}

TEST_F(EncryptedStorage, OnlyTheFirst260DirectoryPasswordCharactersCount) {
  std::string longPassword;
  for (int i = 0; i < 300; ++i) longPassword += static_cast<char>('a' + i % 26);
  Bytes files[3];
  // The three archives differ in nothing but the password, so whole files can be compared: 300 and
  // 260 characters must give equal bytes, and 259 must not.
  const std::string passwords[3] = {longPassword, longPassword.substr(0, 260), longPassword.substr(0, 259)};
  for (int i = 0; i < 3; ++i) {
    const std::string path = scratch / ("p" + std::to_string(i) + ".lbx");
    EncryptionStage stage;
    stage.SetDirectoryPassword(passwords[i]);
    ArchiveWriterOptions options;
    options.stage = &stage;
    WriteArchive(path, options, [&](ArchiveWriter& w) { ASSERT_EQ(w.AddStoredFile(File("f"), ToBytes("x")), kResultOk); });
    files[i] = ReadWholeFile(path);
  }
  EXPECT_EQ(files[0], files[1]);
  EXPECT_NE(files[1], files[2]);
}

TEST_F(EncryptedStorage, TheLargestBlockThatTheLengthCanDescribe) {
  // 65528 bytes pad to themselves; one more would need a length of 65536.
  for (const std::uint32_t size : {kLongestEncipheredBlock, kLongestEncipheredBlock + 1}) {
    SCOPED_TRACE(size);
    const std::string path = scratch / ("big" + std::to_string(size) + ".lbx");
    EncryptionStage stage;
    stage.SetDirectoryPassword("pw");
    ArchiveWriterOptions options;
    options.stage = &stage;
    ArchiveWriter writer;
    ASSERT_EQ(writer.Create(path, options), kResultOk);
    // The head is part of the size, so the body is made shorter by that much and the block comes
    // out at exactly the size under test.
    const ResultCode added = writer.AddBlock(BuildBlock('Z', 0, Bytes(size - format::kBlockHeadSize, 0x5A)));
    if (size > kLongestEncipheredBlock) {
      EXPECT_EQ(added, kResultInvalidArgument);
      // The refused block leaves the archive unfinished, so it is given up instead of being closed
      // with Finish.
      writer.Abandon();
      continue;
    }
    ASSERT_EQ(added, kResultOk);
    // An entry behind the big block can be found only if the reader steps over exactly 2 + 65528
    // bytes.
    ASSERT_EQ(writer.AddStoredFile(File("after.txt"), ToBytes("behind the big block")), kResultOk);
    ASSERT_EQ(writer.Finish(), kResultOk);
    ExtractorHarness h;
    h.recorder.archivePasswords = {"pw"};
    ASSERT_EQ(h.Open(path), kResultOk);
    ASSERT_EQ(h.Extract(scratch / "out"), kResultOk);
    EXPECT_EQ(ReadWholeFile(scratch / "out\\after.txt"), ToBytes("behind the big block"));
  }
}

TEST_F(EncryptedStorage, RefusedSettingsAndShortSources) {
  EncryptionStage stage;
  EXPECT_EQ(stage.SetEntryPassword(0, "pw"), kResultInvalidArgument);
  EXPECT_EQ(stage.SetEntryPassword(3, "pw"), kResultInvalidArgument);
  // A reader's password buffer holds 271 characters; a key made of more could never be made again.
  EXPECT_EQ(stage.SetEntryPassword(kCipherAes256, std::string(kLongestPassword + 1, 'p')), kResultInvalidArgument);
  // The refused calls must not leave a setting behind.
  EXPECT_FALSE(stage.EncryptsEntries());
  ASSERT_EQ(stage.SetEntryPassword(kCipherAes256, std::string(kLongestPassword, 'p')), kResultOk);
  EXPECT_TRUE(stage.EncryptsEntries());

  // A source that ends before its stated size fails the entry instead of
  // being padded into a file that the header does not describe.
  ArchiveWriterOptions options;
  options.stage = &stage;
  ArchiveWriter writer;
  ASSERT_EQ(writer.Create(scratch / "short.lbx", options), kResultOk);
  const Bytes shortData = Pattern(100, 1);
  MemoryDataSource source(shortData);
  FileEntry entry = File("short.bin");
  // The header promises 200 bytes while the source holds 100. The sizes are set by hand and
  // AddFile is called directly, so that the two can disagree.
  entry.header.packedSize = 200;
  entry.header.unpackedSize = 200;
  EXPECT_EQ(writer.AddFile(entry, source), kResultFileAccess);
  writer.Abandon();
}

}  // namespace
}  // namespace lbx
