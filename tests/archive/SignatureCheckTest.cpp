// The signature check of the listing pass on archives signed by the writer
// and on signature blocks built field by field: the signed range (leading
// bytes included), the digest selector, the certificate and signature value
// openings, the stored form in an encrypted directory, the options that
// forgive a broken signature, progress and cancel.
#include <gtest/gtest.h>

#include "ArchiveTestSupport.h"
#include "CipherStage.h"
#include "SigningTestSupport.h"
#include "crypto/Blowfish.h"
#include "crypto/Md5.h"
#include "crypto/Sha256.h"
#include "crypto/Sha512.h"
#include "crypto/SignatureRootKey.h"
#include "archive/BlockFormat.h"
#include "archive/FormatConstants.h"
#include "platform/Time.h"

namespace lbx {
namespace {

using namespace archivetest;
using signingtest::Certificate;
using signingtest::Keys;

// 2024-05-06 10:20:30 local time, which is 07:20:30 UTC under the tests' TZ
// (UTC+3).
constexpr std::uint32_t kSigningTime =
    ((2024u - 1980u) << 25) | (5u << 21) | (6u << 16) | (10u << 11) | (20u << 5) | (30u / 2);

platform::FileTime SigningTimeUtc() {
  platform::SystemTime utc{2024, 5, 0, 6, 7, 20, 30, 0};
  platform::FileTime time{};
  platform::SystemTimeToFileTime(&utc, &time);
  return time;
}

Bytes Digest(SignatureDigest kind, const Bytes& data) {
  Bytes digest(64, 0);
  const auto size = static_cast<std::uint32_t>(data.size());
  if (kind == SignatureDigest::Sha512) {
    Sha512Context c;
    Sha512Init(&c);
    Sha512Update(&c, data.data(), size);
    Sha512Final(&c, digest.data());
  } else if (kind == SignatureDigest::Sha256) {
    Sha256Context c;
    Sha256Init(&c);
    Sha256Update(&c, data.data(), size);
    Sha256Final(&c, digest.data());
  } else {
    Md5Context c;
    Md5Init(&c);
    Md5Update(&c, data.data(), size);
    Md5Final(&c, digest.data());
  }
  return digest;
}

// A signature block built field by field over signed, the bytes in front of it.
struct BlockFields {
  std::uint16_t selector = 0;
  SignatureDigest digest = SignatureDigest::Sha512;  // what the value holds
  std::uint8_t version = 11;
  std::size_t digestBytes = 64;  // how many digest bytes are true; the rest of the field is 0xEE
  int flipDigestByte = -1;       // a digest byte to change
  std::size_t valueLength = 68;
  const RsaPrivateKey* valueKey = nullptr;  // default: signer A
  Bytes certificate;                        // default: signer A under the root
  bool brokenCheck = false;
};

template <typename Setter>
BlockFields With(Setter set) {
  BlockFields fields;
  set(fields);
  return fields;
}

Bytes BuildSignature(const Bytes& signedBytes, const BlockFields& fields) {
  Bytes value(fields.valueLength, 0);
  const Bytes digest = Digest(fields.digest, signedBytes);
  for (std::size_t i = 0; i < 64 && i < value.size(); ++i) value[i] = i < fields.digestBytes ? digest[i] : 0xEE;
  if (fields.flipDigestByte >= 0) value[static_cast<std::size_t>(fields.flipDigestByte)] ^= 0x01;
  for (int i = 0; i < 4 && 64u + i < value.size(); ++i)
    value[64 + i] = static_cast<std::uint8_t>(kSigningTime >> (8 * i));
  Bytes body(1 + 384 + 128, 0);
  body[0] = fields.version;
  const Bytes certificate =
      fields.certificate.empty() ? Certificate(Keys().root, Keys().signerA, "Signer A") : fields.certificate;
  std::copy(certificate.begin(), certificate.end(), body.begin() + 1);
  EXPECT_TRUE(SignRsaBlock(value, fields.valueKey ? *fields.valueKey : Keys().signerA, body.data() + 385));
  Bytes block = BuildBlock(format::kTypeSignature, fields.selector, body);
  if (fields.brokenCheck) {
    // The block claims a size of 7 and checks over that much: the block walk
    // accepts it, the signature check reads all 520 bytes and finds the check
    // value wrong.
    block[5] = 7;
    block[6] = 0;
    StoreLe16(block.data(), static_cast<std::uint16_t>(Crc32Update(0xFFFFFFFFu, block.data() + 2, 5)));
  }
  return block;
}

class SignatureCheckTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(scratch.Ok());
    LBX_REQUIRE_SIGNING_KEYS();
    signer.SetSigningTime(kSigningTime);
    ASSERT_EQ(
        signer.Set(Keys().signerA, Certificate(Keys().root, Keys().signerA, "Signer A").data(), SignatureRootKey()),
        "");
  }

  // Leading bytes standing for a program and its settings, then two files.
  ArchiveWriterOptions Options() const {
    ArchiveWriterOptions options;
    options.leadingBytes = Pattern(5000, 7);
    return options;
  }
  void AddFiles(ArchiveWriter& w) {
    ASSERT_EQ(w.AddStoredFile(File("one.txt"), content), kResultOk);
    ASSERT_EQ(w.AddStoredFile(File("two.bin"), Pattern(3000, 9)), kResultOk);
  }

  std::string SignedArchive(const std::string& name, ArchiveWriterOptions options) {
    const std::string path = scratch / name;
    options.signer = &signer;
    WriteArchive(path, std::move(options), [&](ArchiveWriter& w) { AddFiles(w); });
    return path;
  }

  // A signed set of 8 KiB volumes: the two files and a larger third.
  std::vector<std::string> SignedVolumes() {
    ArchiveWriterOptions options = Options();
    options.volumeSize = 8192;
    options.signer = &signer;
    std::vector<std::string> volumes;
    WriteArchive(
        scratch / "set.lbx", options,
        [&](ArchiveWriter& w) {
          AddFiles(w);
          ASSERT_EQ(w.AddStoredFile(File("three.bin"), Pattern(20000, 5)), kResultOk);
        },
        &volumes);
    return volumes;
  }

  // The bytes of an unsigned archive marked signed, ending after its last
  // entry.
  Bytes SignedRange() {
    const std::string path = scratch / "range.lbx";
    ArchiveWriterOptions options = Options();
    options.extraMainFlags = format::kMainSigned;
    options.endBlocks = false;
    WriteArchive(path, options, [&](ArchiveWriter& w) { AddFiles(w); });
    return ReadWholeFile(path);
  }

  std::string WithBlock(const Bytes& range, const Bytes& block) {
    const std::string path = scratch / ("built" + std::to_string(counter++) + ".lbx");
    EXPECT_TRUE(WriteWholeFile(path, Concat({range, block, BuildEndBlock()})));
    return path;
  }

  ResultCode Check(const std::string& path, ArchiveInfo* info, std::uint32_t ignoreBroken = 0,
                   std::uint32_t ignoreErrors = 0) {
    EXPECT_EQ(h.Open(path), kResultOk);
    ExtractOptions options = OptionsFor(scratch / "out");
    options.ignoreBrokenSignature = ignoreBroken;
    options.ignoreErrors = ignoreErrors;
    h.extractor.SetOptions(kOptionKindExtract, &options);
    *info = ArchiveInfo{};
    const ResultCode result = h.List({"/"}, info);
    h.extractor.Close();
    return result;
  }

  ScratchFolder scratch;
  ExtractorHarness h;
  ArchiveSigner signer;
  const Bytes content = ToBytes("the first file");
  int counter = 0;
};

TEST_F(SignatureCheckTest, SignedByTheWriterWithEachDigest) {
  for (SignatureDigest digest : {SignatureDigest::Sha512, SignatureDigest::Sha256, SignatureDigest::Md5}) {
    signer.SetDigest(digest);
    const std::string path = SignedArchive("signed.lbx", Options());
    const std::uint64_t size = ReadWholeFile(path).size();
    h.recorder = Recorder{};
    ArchiveInfo info;
    ASSERT_EQ(Check(path, &info), kResultOk) << static_cast<int>(digest);
    EXPECT_EQ(info.signature.verified, 1u);
    EXPECT_STREQ(info.signature.signerName, "Signer A");
    const platform::FileTime utc = SigningTimeUtc();
    EXPECT_EQ(info.signature.signedAt.lowDateTime, utc.lowDateTime);
    EXPECT_EQ(info.signature.signedAt.highDateTime, utc.highDateTime);
    // The total announced is the signed range: the file up to the block.
    ASSERT_EQ(h.recorder.totals.size(), 1u);
    EXPECT_EQ(h.recorder.totals[0].mode, kTotalSignatureCheck);
    EXPECT_EQ(h.recorder.totals[0].total, size - format::kSignatureBlockSize - format::kBlockHeadSize);
    ASSERT_FALSE(h.recorder.progressPercents.empty());
    EXPECT_EQ(h.recorder.progressPercents.back(), 100u);
    // The signature does not stand in the way of extraction.
    ASSERT_EQ(h.Open(path), kResultOk);
    EXPECT_EQ(h.Extract(scratch / "out"), kResultOk);
    h.extractor.Close();
    EXPECT_EQ(ReadWholeFile(scratch / "out\\one.txt"), content);
  }
}

TEST_F(SignatureCheckTest, AlteredBytesAnywhereInTheSignedRangeBreakTheSignature) {
  const std::string path = SignedArchive("signed.lbx", Options());
  const Bytes original = ReadWholeFile(path);
  const std::size_t signatureAt = original.size() - format::kSignatureBlockSize - format::kBlockHeadSize;
  const std::size_t contentAt = static_cast<std::size_t>(
      std::search(original.begin(), original.end(), content.begin(), content.end()) - original.begin());
  // The program in front of the archive, its last byte, a file's data, the
  // last byte before the block.
  for (std::size_t at : {std::size_t{0}, std::size_t{4999}, contentAt + 3, signatureAt - 1}) {
    Bytes altered = original;
    altered[at] ^= 0x20;
    ASSERT_TRUE(WriteWholeFile(path, altered));
    ArchiveInfo info;
    EXPECT_EQ(Check(path, &info), kResultSignatureBroken) << at;
    EXPECT_EQ(info.signature.verified, 0u);
    // Either option forgives a broken signature; nothing is verified.
    EXPECT_EQ(Check(path, &info, 1, 0), kResultOk) << at;
    EXPECT_EQ(info.signature.verified, 0u);
    EXPECT_EQ(Check(path, &info, 0, 1), kResultOk) << at;
  }
}

TEST_F(SignatureCheckTest, BlocksBuiltFieldByField) {
  const Bytes range = SignedRange();
  const RsaPrivateKey& a = Keys().signerA;
  const RsaPrivateKey& b = Keys().signerB;
  // Three blocks of ten bytes each: opens, but holds no signer key.
  Bytes shortCertificate(384);
  for (int i = 0; i < 3; ++i)
    ASSERT_TRUE(SignRsaBlock(Bytes(10, 0x41), Keys().root, shortCertificate.data() + 128 * i));
  struct Case {
    const char* what;
    BlockFields fields;
    ResultCode result;
    ResultCode forgivenResult;  // with ignoreBrokenSignature
  } cases[] = {
      {"sha-512", {}, kResultOk, kResultOk},
      {"bad check value", With([&](BlockFields& s) { s.brokenCheck = true; }), kResultSignatureBroken, kResultOk},
      {"version 10", With([&](BlockFields& s) { s.version = 10; }), kResultBadSignatureBlock, kResultBadSignatureBlock},
      {"version 12", With([&](BlockFields& s) { s.version = 12; }), kResultBadSignatureBlock, kResultBadSignatureBlock},
      // Only the digest's own length is compared; the rest of the field may
      // hold anything.
      {"md5, 16 bytes", With([&](BlockFields& s) {
         s.selector = 2;
         s.digest = SignatureDigest::Md5;
         s.digestBytes = 16;
       }),
       kResultOk, kResultOk},
      {"sha-256, 32 bytes", With([&](BlockFields& s) {
         s.selector = 1;
         s.digest = SignatureDigest::Sha256;
         s.digestBytes = 32;
       }),
       kResultOk, kResultOk},
      {"md5, last byte", With([&](BlockFields& s) {
         s.selector = 2;
         s.digest = SignatureDigest::Md5;
         s.flipDigestByte = 15;
       }),
       kResultSignatureBroken, kResultOk},
      {"sha-256, last byte", With([&](BlockFields& s) {
         s.selector = 1;
         s.digest = SignatureDigest::Sha256;
         s.flipDigestByte = 31;
       }),
       kResultSignatureBroken, kResultOk},
      {"sha-512, last byte", With([&](BlockFields& s) { s.flipDigestByte = 63; }), kResultSignatureBroken, kResultOk},
      {"selector against digest", With([&](BlockFields& s) {
         s.selector = 1;
         s.digest = SignatureDigest::Sha512;
       }),
       kResultSignatureBroken, kResultOk},
      {"value 67 bytes", With([&](BlockFields& s) { s.valueLength = 67; }), kResultBadSignatureBlock,
       kResultBadSignatureBlock},
      {"value 69 bytes", With([&](BlockFields& s) { s.valueLength = 69; }), kResultBadSignatureBlock,
       kResultBadSignatureBlock},
      // Certified key B cannot open a value made with key A.
      {"other signer's value", With([&](BlockFields& s) {
         s.valueKey = &b;
         s.certificate = Certificate(Keys().root, a, "A");
       }),
       kResultRsaBlockInvalid, kResultRsaBlockInvalid},
      {"certificate not from the root", With([&](BlockFields& s) { s.certificate = Certificate(b, a, "A"); }),
       kResultRsaBlockInvalid, kResultRsaBlockInvalid},
      {"certificate without key", With([&](BlockFields& s) { s.certificate = shortCertificate; }),
       kResultBadSignatureBlock, kResultBadSignatureBlock},
  };
  for (const Case& c : cases) {
    const std::string path = WithBlock(range, BuildSignature(range, c.fields));
    ArchiveInfo info;
    EXPECT_EQ(Check(path, &info), c.result) << c.what;
    EXPECT_EQ(info.signature.verified, c.result == kResultOk ? 1u : 0u) << c.what;
    EXPECT_EQ(Check(path, &info, 1), c.forgivenResult) << c.what;
  }
}

TEST_F(SignatureCheckTest, SignerNameEndsAtItsNulOrWithThePayload) {
  const Bytes range = SignedRange();
  const std::string longest(kLongestSignerName, 'n');
  for (const std::string& name : {std::string("x"), std::string("Name With Spaces"), longest}) {
    BlockFields fields;
    fields.certificate = Certificate(Keys().root, Keys().signerA, name);
    ArchiveInfo info;
    ASSERT_EQ(Check(WithBlock(range, BuildSignature(range, fields)), &info), kResultOk);
    EXPECT_EQ(std::string(info.signature.signerName), name);
  }
  // A payload without NUL: the name runs to its end.
  const RsaPublicKey key = RsaPublicKeyOf(Keys().signerA);
  Bytes payload(reinterpret_cast<const std::uint8_t*>(&key), reinterpret_cast<const std::uint8_t*>(&key) + 258);
  payload.insert(payload.end(), 20, 'z');
  BlockFields fields;
  fields.certificate.resize(384);
  for (int i = 0; i < 3; ++i) {
    const std::size_t from = 117u * i, size = std::min<std::size_t>(117, payload.size() - from);
    ASSERT_TRUE(SignRsaBlock(Bytes(payload.begin() + from, payload.begin() + from + size), Keys().root,
                             fields.certificate.data() + 128 * i));
  }
  ArchiveInfo info;
  ASSERT_EQ(Check(WithBlock(range, BuildSignature(range, fields)), &info), kResultOk);
  EXPECT_EQ(std::string(info.signature.signerName), std::string(20, 'z'));
}

TEST_F(SignatureCheckTest, UnknownSelectorKeepsTheDigestOfThePreviousCheck) {
  const Bytes range = SignedRange();
  // A fresh extractor starts with MD5.
  ArchiveInfo info;
  const std::string md5Block = WithBlock(range, BuildSignature(range, With([&](BlockFields& s) {
                                                                 s.selector = 7;
                                                                 s.digest = SignatureDigest::Md5;
                                                               })));
  EXPECT_EQ(Check(md5Block, &info), kResultOk);
  // After a SHA-256 check the same extractor takes SHA-256 for selector 7.
  const std::string sha256 = WithBlock(range, BuildSignature(range, With([&](BlockFields& s) {
                                                               s.selector = 1;
                                                               s.digest = SignatureDigest::Sha256;
                                                             })));
  const std::string unknown = WithBlock(range, BuildSignature(range, With([&](BlockFields& s) {
                                                                s.selector = 7;
                                                                s.digest = SignatureDigest::Sha256;
                                                              })));
  ASSERT_EQ(Check(sha256, &info), kResultOk);
  EXPECT_EQ(Check(unknown, &info), kResultOk);
  EXPECT_EQ(Check(md5Block, &info), kResultSignatureBroken);
}

TEST_F(SignatureCheckTest, EncryptedDirectoryStoresTheBlockEnciphered) {
  CipherStage stage("pw", "", 0);
  ArchiveWriterOptions options = Options();
  options.stage = &stage;
  const std::string path = SignedArchive("enc.lbx", options);
  const Bytes original = ReadWholeFile(path);
  // Behind the block: the end block, stored as a length and eight bytes.
  const std::size_t prefixAt = original.size() - 10 - 2 - format::kSignatureBlockSize;
  ASSERT_EQ(original[prefixAt] | (original[prefixAt + 1] << 8), 520);
  Bytes plain(original.begin() + prefixAt + 2, original.begin() + prefixAt + 2 + 520);
  BlowfishKeySchedule schedule;
  BlowfishSetKey("pw", 2, &schedule);
  BlowfishDecrypt(plain.data(), 520, &schedule);
  ASSERT_EQ(plain[2], 'A');

  // Padding up to the length's limit is accepted; only the first 520 bytes
  // count.
  struct Case {
    std::uint16_t length;
    ResultCode result;
  } cases[] = {{520, kResultOk},
               {528, kResultOk},
               {4096, kResultOk},
               {4097, kResultBadSignatureBlock},
               // Too short for the block: the block walk already deciphers it
               // wrongly, takes the password for wrong and finds no other.
               {519, kResultCancelled}};
  for (const Case& c : cases) {
    Bytes stored = plain;
    stored.resize((std::max<std::size_t>(c.length, 520) + 7) & ~std::size_t{7}, 0);
    BlowfishEncrypt(stored.data(), static_cast<std::uint32_t>(stored.size()), &schedule);
    stored.resize(std::max<std::size_t>(c.length, 520));
    Bytes file(original.begin(), original.begin() + prefixAt);
    file.push_back(static_cast<std::uint8_t>(c.length));
    file.push_back(static_cast<std::uint8_t>(c.length >> 8));
    file.insert(file.end(), stored.begin(), stored.end());
    file.insert(file.end(), original.end() - 10, original.end());
    ASSERT_TRUE(WriteWholeFile(path, file));
    h.recorder = Recorder{};
    h.recorder.archivePasswords = {"pw"};
    ArchiveInfo info;
    EXPECT_EQ(Check(path, &info), c.result) << c.length;
    EXPECT_EQ(info.signature.verified, c.result == kResultOk ? 1u : 0u) << c.length;
  }
}

TEST_F(SignatureCheckTest, EveryVolumeIsSignedAndChecked) {
  const std::vector<std::string> volumes = SignedVolumes();
  ASSERT_GE(volumes.size(), 3u);
  ArchiveInfo info;
  h.recorder = Recorder{};
  ASSERT_EQ(Check(volumes[0], &info), kResultOk);
  EXPECT_EQ(info.signature.verified, 1u);
  EXPECT_EQ(h.recorder.totals.size(), volumes.size());
  // Damage inside the second volume's data.
  Bytes second = ReadWholeFile(volumes[1]);
  second[second.size() - format::kSignatureBlockSize - format::kBlockHeadSize - 1] ^= 1;
  ASSERT_TRUE(WriteWholeFile(volumes[1], second));
  EXPECT_EQ(Check(volumes[0], &info), kResultSignatureBroken);
}

TEST_F(SignatureCheckTest, AVolumeWithoutItsOwnSignatureBreaksTheSet) {
  const std::vector<std::string> volumes = SignedVolumes();
  ASSERT_GE(volumes.size(), 3u);
  std::vector<Bytes> good;
  for (const std::string& volume : volumes) good.push_back(ReadWholeFile(volume));

  // A volume's signature block taken out (its end block stays), and with it
  // a byte of its data changed; optionally the signed mark of its main header
  // cleared as well (the check recomputed).
  auto unsign = [&](std::size_t volume, bool clearMark) {
    Bytes bytes = good[volume];
    const std::size_t end = bytes.size() - format::kBlockHeadSize;
    bytes.erase(bytes.begin() + static_cast<std::ptrdiff_t>(end - format::kSignatureBlockSize),
                bytes.begin() + static_cast<std::ptrdiff_t>(end));
    bytes[end - format::kSignatureBlockSize - 1] ^= 1;
    if (clearMark) {
      const std::int64_t main = blocks::FindMainHeaderIn(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
      EXPECT_GE(main, 0);
      std::uint8_t* head = bytes.data() + main;
      head[4] = static_cast<std::uint8_t>(head[4] & ~(format::kMainSigned >> 8));
      StoreLe16(head, blocks::ComputeBlockCheck(head, blocks::Le16(head + 5)));
    }
    ASSERT_TRUE(WriteWholeFile(volumes[volume], bytes));
  };
  const struct {
    std::size_t volume;
    bool clearMark;
  } cases[] = {{1, false}, {1, true}, {2, true}, {0, false}, {0, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.volume << (c.clearMark ? ", mark cleared" : ""));
    for (std::size_t i = 0; i < volumes.size(); ++i) ASSERT_TRUE(WriteWholeFile(volumes[i], good[i]));
    unsign(c.volume, c.clearMark);
    ArchiveInfo info;
    EXPECT_EQ(Check(volumes[0], &info), kResultSignatureBroken);
    EXPECT_EQ(info.signature.verified, 0u);
    // Going on past the broken signature does not make the set signed.
    EXPECT_EQ(Check(volumes[0], &info, 1), kResultOk);
    EXPECT_EQ(info.signature.verified, 0u);
  }
}

TEST_F(SignatureCheckTest, CancelWhileHashing) {
  ArchiveWriterOptions options = Options();
  options.leadingBytes = Pattern(200000, 3);
  const std::string path = SignedArchive("big.lbx", options);
  h.recorder = Recorder{};
  h.recorder.progressReply = 0;
  ArchiveInfo info;
  EXPECT_EQ(Check(path, &info), kResultCancelled);
  EXPECT_EQ(h.recorder.progressPercents.size(), 1u);
  EXPECT_EQ(info.signature.verified, 0u);
}

}  // namespace
}  // namespace lbx
