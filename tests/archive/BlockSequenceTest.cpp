// Archives built block by block: damaged and cut-off blocks, comments in their
// three encodings, sub-block chains, auxiliary and unknown blocks, 64-bit
// sizes, and signature blocks.
#include <gtest/gtest.h>

#include "ArchiveTestSupport.h"
#include "CipherStage.h"
#include "archive/FormatConstants.h"
#include "platform/Time.h"

namespace lbx {
namespace {

using namespace archivetest;

Bytes StoredFileHeader(const std::string& name, const Bytes& data, std::uint16_t flags = 0) {
  FileHeaderFields header;
  header.name = name;
  header.flags = flags;
  header.packedSize = data.size();
  header.unpackedSize = data.size();
  header.dataCrc = RawCrc(data);
  return BuildFileHeader(header);
}

Bytes Comment(std::uint16_t flags, const Bytes& text) { return BuildCommentBlock(flags, text); }

class BlockSequence : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(scratch.Ok()); }
  std::string Archive(const Bytes& bytes) {
    const std::string path = scratch / ("raw" + std::to_string(counter++) + ".lbx");
    EXPECT_TRUE(WriteWholeFile(path, bytes));
    return path;
  }
  // Two stored files "one" and "two" behind a main header, and what follows them.
  Bytes TwoFiles(const Bytes& second, const Bytes& tail = BuildEndBlock()) {
    return Concat({BuildMainHeader(0), StoredFileHeader("one", ToBytes("1")), ToBytes("1"), second, tail});
  }

  ScratchFolder scratch;
  ExtractorHarness h;
  int counter = 0;
};

TEST_F(BlockSequence, DamagedBlocks) {
  Bytes damaged = StoredFileHeader("two", ToBytes("2"));
  damaged[damaged.size() - 1] ^= 0x20;  // a byte of the name
  // Damage behind the first entry shows in the passes, not in Open.
  const std::string path = Archive(TwoFiles(Concat({damaged, ToBytes("2")})));
  ASSERT_EQ(h.Open(path), kResultOk);
  EXPECT_EQ(h.List(), kResultInvalidData);
  h.extractor.Close();
  // The announcement of the volume's total walks every block first and meets
  // the damage before anything is written ...
  ASSERT_EQ(h.Open(path), kResultOk);
  EXPECT_EQ(h.Extract(scratch / "out"), kResultInvalidData);
  EXPECT_FALSE(Exists(scratch / "out\\one"));
  h.extractor.Close();
  // ... without it the entries before the damage are extracted.
  h.customize = [](ExtractCallbacks& callbacks) { callbacks.onTotalSize.function = nullptr; };
  ASSERT_EQ(h.Open(path), kResultOk);
  EXPECT_EQ(h.Extract(scratch / "out"), kResultInvalidData);
  EXPECT_TRUE(Exists(scratch / "out\\one"));
  h.extractor.Close();
  h.customize = nullptr;
  // Damage in the first entry already fails Open.
  EXPECT_EQ(h.Open(Archive(Concat({BuildMainHeader(0), damaged, ToBytes("2"), BuildEndBlock()}))), kResultInvalidData);
  h.extractor.Close();
  // A block size below the head itself.
  BlockTweaks tiny;
  tiny.blockSize = 5;
  EXPECT_EQ(h.Open(Archive(Concat({BuildMainHeader(0), BuildEndBlock(0, tiny)}))), kResultInvalidData);
}

TEST_F(BlockSequence, CutOffBlocks) {
  struct Case {
    std::size_t keep;  // bytes of the second file's group that remain
    ResultCode result;
    std::vector<std::string> listed;
  } cases[] = {// Cut at a block boundary: the sequence just ends. Cut inside a block
               // (its head or its body) or inside the data of the last group
               // (38: the header whole, its data not): the archive is cut off,
               // which must not pass for a complete one. All of it is damage,
               // not a file that cannot be read.
               {0, kResultOk, {"one"}},
               {3, kResultInvalidData, {"one"}},
               {6, kResultInvalidData, {"one"}},
               {7, kResultInvalidData, {"one"}},
               {20, kResultInvalidData, {"one"}},
               {38, kResultInvalidData, {"one", "two"}}};
  const Bytes group = Concat({StoredFileHeader("two", ToBytes("2")), ToBytes("2")});
  for (const Case& c : cases) {
    Bytes cut(group.begin(), group.begin() + static_cast<std::ptrdiff_t>(c.keep));
    ASSERT_EQ(h.Open(Archive(TwoFiles(cut, {}))), kResultOk);
    EXPECT_EQ(h.List(), c.result) << c.keep;
    EXPECT_EQ(h.ListedNames(), c.listed) << c.keep;
    h.extractor.Close();
  }
  // The entries in front of the cut are extracted before the damage is met
  // (when no total is announced first, as the self-extractor does).
  h.customize = [](ExtractCallbacks& callbacks) { callbacks.onTotalSize.function = nullptr; };
  const Bytes header = StoredFileHeader("two", ToBytes("2"));
  ASSERT_EQ(h.Open(Archive(TwoFiles(Bytes(header.begin(), header.begin() + 20), {}))), kResultOk);
  EXPECT_EQ(h.Extract(scratch / "cut"), kResultInvalidData);
  EXPECT_EQ(ReadWholeFile(scratch / "cut\\one"), ToBytes("1"));
  h.extractor.Close();
  // Ending exactly with the last group's data, or with an end block, is whole.
  for (const Bytes& tail : {Bytes{}, BuildEndBlock()}) {
    ASSERT_EQ(h.Open(Archive(TwoFiles(group, tail))), kResultOk);
    EXPECT_EQ(h.Extract(scratch / "whole"), kResultOk);
    EXPECT_EQ(ReadWholeFile(scratch / "whole\\two"), ToBytes("2"));
    h.extractor.Close();
  }
}

TEST_F(BlockSequence, ArchiveComments) {
  std::u16string wide = u"Gr\u00FC\u00DFe \u20AC";
  Bytes utf16;
  for (char16_t unit : wide) {
    utf16.push_back(static_cast<std::uint8_t>(unit));
    utf16.push_back(static_cast<std::uint8_t>(unit >> 8));
  }
  struct Case {
    Bytes block;
    ResultCode result;
    const char* text;  // null: no comment
    std::uint32_t length;
  } cases[] = {
      {Comment(0, ToBytes("plain text")), kResultOk, "plain text", 10},
      {Comment(format::kCommentOem, ToBytes("\x81" "ber")), kResultOk, "\xFC" "ber", 4},
      {Comment(format::kCommentUtf16, utf16), kResultOk, "Gr\xFC\xDF" "e \x80", 7},
      {Comment(0, {}), kResultOk, nullptr, 0},
      {Comment(0, Bytes(8192 - 13, 'c')), kResultOk, nullptr, 8179},
      {Comment(0, Bytes(8193 - 13, 'c')), kResultInvalidData, nullptr, 0},
      {BuildTaggedSubBlock(0, "SULB", Bytes(20, 0)), kResultInvalidData, nullptr, 0},
  };
  for (const Case& c : cases) {
    const std::string path =
        Archive(Concat({BuildMainHeader(format::kMainComment), c.block, StoredFileHeader("f", ToBytes("x")),
                        ToBytes("x"), BuildEndBlock()}));
    EXPECT_EQ(h.Open(path), c.result);
    if (c.result == kResultOk) {
      EXPECT_EQ(h.extractor.ArchiveCommentLength(), c.length);
      if (c.text != nullptr) {
        EXPECT_STREQ(h.extractor.ArchiveComment(), c.text);
      }
      if (c.length == 0) {
        EXPECT_EQ(h.extractor.ArchiveComment(), nullptr);
      }
      // The first entry stands behind the comment.
      ASSERT_EQ(h.List(), kResultOk);
      EXPECT_EQ(h.ListedNames(), std::vector<std::string>{"f"});
    }
    h.extractor.Close();
  }
}

TEST_F(BlockSequence, EntryCommentsAndSubBlockChains) {
  const Bytes data = ToBytes("chained");
  const platform::FileTime creation{0x11111111u, 0x01D00000u};
  const platform::FileTime access{0x22222222u, 0x01D00000u};
  const platform::FileTime write{0x33333333u, 0x01D00000u};
  const Bytes header = StoredFileHeader("c.txt", data, format::kChainedBlockFollows | format::kEntryComment);
  const Bytes times = BuildExactTimesSubBlock(format::kChainedBlockFollows, creation, access, write);
  const Bytes ds1 = BuildTaggedSubBlock(format::kChainedBlockFollows, "DSLB", Bytes(5, 1));
  const Bytes other = BuildBlock('Z', format::kChainedBlockFollows, Bytes(9, 2));  // another type: skipped
  const Bytes ds2 = BuildTaggedSubBlock(format::kChainedBlockFollows, "DSLB", {});
  const Bytes la1 = BuildTaggedSubBlock(format::kChainedBlockFollows, "LALB", {});
  const Bytes la2 = BuildTaggedSubBlock(0, "LALB", {});
  const Bytes comment = Comment(0, ToBytes("about c"));
  const Bytes main = BuildMainHeader(0);
  const std::string path = Archive(
      Concat({main, header, times, ds1, other, ds2, la1, la2, comment, data, StoredFileHeader("d", data), data,
              BuildEndBlock()}));
  ASSERT_EQ(h.Open(path), kResultOk);
  ASSERT_EQ(h.List(), kResultOk);
  ASSERT_EQ(h.ListedNames(), (std::vector<std::string>{"c.txt", "d"}));
  const EntryRecord& c = h.entries[0].record;
  const std::uint64_t start = main.size();
  EXPECT_EQ(c.headerPosition, start);
  EXPECT_EQ(c.groupSize,
            header.size() + times.size() + ds1.size() + other.size() + ds2.size() + la1.size() + la2.size() +
                comment.size());
  EXPECT_EQ(c.dsPosition, start + header.size() + times.size());
  EXPECT_EQ(c.laPosition, start + header.size() + times.size() + ds1.size() + other.size() + ds2.size());
  EXPECT_EQ(c.commentPosition, start + c.groupSize - comment.size());
  EXPECT_EQ(h.entries[0].comment, "about c");
  EXPECT_EQ(c.hasExactTimes, 1u);
  platform::FileTime local{};
  platform::FileTimeToLocalFileTime(&write, &local);
  EXPECT_EQ(c.lastWriteTime.lowDateTime, local.lowDateTime);
  EXPECT_EQ(c.lastWriteTime.highDateTime, local.highDateTime);
  EXPECT_EQ(h.entries[1].record.dsPosition, kNoPosition);
  ASSERT_EQ(h.Extract(scratch / "out"), kResultOk);
  EXPECT_EQ(ReadWholeFile(scratch / "out\\c.txt"), data);
  EXPECT_EQ(ReadWholeFile(scratch / "out\\d"), data);
}

TEST_F(BlockSequence, AuxiliaryAndUnknownBlocksAreSteppedOver) {
  const std::string path = scratch / "auxiliary.lbx";  // "aux" would name a device on Windows
  WriteArchive(path, {}, [&](ArchiveWriter& w) {
    ASSERT_EQ(w.AddStoredFile(File("before"), ToBytes("b")), kResultOk);
    ASSERT_EQ(w.AddAuxData(0, 4242, 3, 1, Pattern(20, 9)), kResultOk);
    ASSERT_EQ(w.AddBlock(BuildBlock('Z', format::kChainedBlockFollows, Bytes(4, 0))), kResultOk);
    ASSERT_EQ(w.AddBlock(BuildTaggedSubBlock(0, "SULB", Bytes(3, 0))), kResultOk);
    ASSERT_EQ(w.AddStoredFile(File("after"), ToBytes("a")), kResultOk);
  });
  ASSERT_EQ(h.Open(path), kResultOk);
  ArchiveInfo info{};
  ASSERT_EQ(h.List({}, &info), kResultOk);
  EXPECT_EQ(h.ListedNames(), (std::vector<std::string>{"before", "after"}));
  EXPECT_EQ(info.auxValue, 4242u);
  ASSERT_EQ(h.Extract(scratch / "out"), kResultOk);
  EXPECT_EQ(ReadWholeFile(scratch / "out\\after"), ToBytes("a"));
}

TEST_F(BlockSequence, SixtyFourBitSizeFieldsAndNoEndBlock) {
  const Bytes data = ToBytes("wide sizes");
  FileHeaderFields header;
  header.name = "wide";
  header.flags = format::kFileLargeSizes;
  header.packedSize = data.size();
  header.unpackedSize = data.size();
  header.dataCrc = RawCrc(data);
  const std::string path = Archive(Concat({Pattern(777, 3), BuildMainHeader(0), BuildFileHeader(header), data,
                                           StoredFileHeader("next", ToBytes("n")), ToBytes("n")}));
  ASSERT_EQ(h.Open(path), kResultOk);
  ASSERT_EQ(h.Extract(scratch / "out"), kResultOk);
  EXPECT_EQ(ReadWholeFile(scratch / "out\\wide"), data);
  EXPECT_EQ(ReadWholeFile(scratch / "out\\next"), ToBytes("n"));
}

TEST_F(BlockSequence, SizesThatWouldWrapThePositionAreDamage) {
  // Each would bring the next block position back to the block itself, and a
  // walk over the archive would never end.
  FileHeaderFields huge;
  huge.name = "huge";
  huge.flags = format::kFileLargeSizes;
  huge.unpackedSize = 1;
  huge.packedSize = 0;
  const std::size_t headerSize = BuildFileHeader(huge).size();
  huge.packedSize = 0 - static_cast<std::uint64_t>(headerSize);
  const Bytes cases[] = {
      BuildAuxDataBlock(0, 1, (1ull << 63) - 16, 0),  // 32 + 2 * (2^63 - 16) = 2^64
      BuildFileHeader(huge),
  };
  for (const Bytes& block : cases) {
    const std::string path = Archive(Concat({BuildMainHeader(0), StoredFileHeader("f", ToBytes("x")), ToBytes("x"),
                                             block, BuildEndBlock()}));
    ASSERT_EQ(h.Open(path), kResultOk);
    EXPECT_EQ(h.List(), kResultInvalidData);
    h.extractor.Close();
  }
}

// A signature block as the format lays it out: digest selector in the flags,
// version, certificate and signature value. A broken one claims a size of 7
// and checks over that much only: the block walk accepts it, the signature
// check reads all 520 bytes and finds the check value wrong.
Bytes SignatureBlock(std::uint8_t version, bool brokenCheck = false) {
  Bytes body(513, 0x5A);
  body[0] = version;
  Bytes block = BuildBlock('A', 1, body);
  if (brokenCheck) {
    block[5] = 7;
    block[6] = 0;
    StoreLe16(block.data(), static_cast<std::uint16_t>(Crc32Update(0xFFFFFFFFu, block.data() + 2, 5)));
  }
  return block;
}

TEST_F(BlockSequence, SignatureBlocks) {
  struct Case {
    std::uint16_t mainFlags;
    Bytes block;
    std::uint32_t ignoreBroken;
    ResultCode result;
  } cases[] = {
      {format::kMainSigned, {}, 0, kResultSignatureBroken},                     // marked, but no block
      {format::kMainSigned, {}, 1, kResultOk},
      {0, SignatureBlock(11), 0, kResultOk},                                    // a block, but not marked
      {format::kMainSigned, SignatureBlock(11, true), 0, kResultSignatureBroken},
      {format::kMainSigned, SignatureBlock(11, true), 1, kResultOk},
      {format::kMainSigned, SignatureBlock(10), 0, kResultBadSignatureBlock},
      {format::kMainSigned, SignatureBlock(12), 1, kResultBadSignatureBlock},
      // A sound block whose certificate is no RSA block of the root key.
      {format::kMainSigned, SignatureBlock(11), 0, kResultRsaBlockInvalid},
  };
  for (const Case& c : cases) {
    const std::string path = Archive(Concat({BuildMainHeader(c.mainFlags), StoredFileHeader("f", ToBytes("x")),
                                             ToBytes("x"), c.block, BuildEndBlock()}));
    ASSERT_EQ(h.Open(path), kResultOk);
    ExtractOptions options = OptionsFor(scratch / "out");
    options.ignoreBrokenSignature = c.ignoreBroken;
    h.extractor.SetOptions(kOptionKindExtract, &options);
    ArchiveInfo info{};
    EXPECT_EQ(h.List({"/"}, &info), c.result) << static_cast<int>(c.block.size());
    EXPECT_EQ(info.signature.verified, 0u);
    h.extractor.Close();
    // Extraction does not look at the signature.
    ASSERT_EQ(h.Open(path), kResultOk);
    EXPECT_EQ(h.Extract(scratch / "out"), kResultOk);
    h.extractor.Close();
  }
}

TEST_F(BlockSequence, SignatureBlockInAnEncryptedDirectory) {
  for (bool damaged : {false, true}) {
    const std::string path = scratch / (damaged ? "sd.lbx" : "s.lbx");
    CipherStage stage("pw", "", 0);
    ArchiveWriterOptions options;
    options.stage = &stage;
    options.extraMainFlags = format::kMainSigned;
    WriteArchive(path, options, [&](ArchiveWriter& w) {
      ASSERT_EQ(w.AddStoredFile(File("f"), ToBytes("x")), kResultOk);
      ASSERT_EQ(w.AddBlock(SignatureBlock(11, damaged)), kResultOk);
    });
    h.recorder = Recorder{};
    h.recorder.archivePasswords = {"pw"};
    ASSERT_EQ(h.Open(path), kResultOk);
    EXPECT_EQ(h.List({"/"}), damaged ? kResultSignatureBroken : kResultRsaBlockInvalid);
    h.extractor.Close();
  }
}

}  // namespace
}  // namespace lbx
