// The RSA of signatures from both sides: blocks padded and raised with the
// private exponent by the packer, opened by the reader's OpenRsaBlock with the
// edge cases of the padding, the key and the lengths; known answers from the
// openssl command line (native builds with openssl only); the PEM and DER
// reading of private keys; and the signer certificate.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "crypto/Rsa.h"
#include "packer/ArchiveSigner.h"
#include "packer/RsaPrivateKey.h"
#include "tests/archive/SigningTestSupport.h"
#include "tests/crypto/CryptoTestSupport.h"

namespace lbx {
namespace {

using Bytes = std::vector<std::uint8_t>;
using signingtest::Keys;

// B as the holder of the private key produces it: k bytes raised to d.
Bytes Raise(const Bytes& plain, const RsaPrivateKey& key) {
  Bytes raised(128);
  EXPECT_TRUE(RsaPrivateOperation(plain, key, raised.data()));
  return raised;
}

// 0x00, type, fill bytes of padding, separator, then payload up to 128 bytes.
Bytes Padded(std::uint8_t type, std::size_t fill, std::uint8_t separator, std::uint8_t top = 0x00) {
  Bytes b(128, 0x5C);
  b[0] = top;
  b[1] = type;
  for (std::size_t i = 0; i < fill; ++i) b[2 + i] = 0xFF;
  if (2 + fill < b.size()) b[2 + fill] = separator;
  return b;
}

class RsaSigningTest : public testing::Test {
 protected:
  void SetUp() override { LBX_REQUIRE_SIGNING_KEYS(); }
  RsaPublicKey PublicA() const { return RsaPublicKeyOf(Keys().signerA); }
};

TEST_F(RsaSigningTest, OpeningBlocksOfTypeOne) {
  struct Case {
    const char* what;
    Bytes plain;
    RsaStatus status;
    std::size_t payload;
  } cases[] = {
      {"eight 0xFF: the longest payload", Padded(0x01, 8, 0x00), RsaStatus::Ok, 117},
      {"seven 0xFF", Padded(0x01, 7, 0x00), RsaStatus::DataError, 0},
      {"all padding, empty payload", Padded(0x01, 125, 0x00), RsaStatus::Ok, 0},
      {"no separator", Padded(0x01, 126, 0x00), RsaStatus::DataError, 0},
      {"separator not zero", Padded(0x01, 8, 0x01), RsaStatus::DataError, 0},
      {"encryption padding 0x00 0x02", Padded(0x02, 8, 0x00), RsaStatus::DataError, 0},
      {"first byte not zero", Padded(0x01, 8, 0x00, 0x01), RsaStatus::DataError, 0},
  };
  for (const Case& c : cases) {
    const Bytes block = Raise(c.plain, Keys().signerA);
    std::uint8_t payload[128];
    std::uint32_t length = 999;
    EXPECT_EQ(OpenRsaBlock(block.data(), 128, PublicA(), payload, &length), c.status) << c.what;
    EXPECT_EQ(length, c.payload) << c.what;
    if (c.status == RsaStatus::Ok) {
      EXPECT_EQ(0, std::memcmp(payload, c.plain.data() + 128 - c.payload, c.payload));
    }
  }
}

TEST_F(RsaSigningTest, InputAgainstTheModulusAndTheKeyFields) {
  const RsaPublicKey key = PublicA();
  std::uint8_t out[128];
  // Equal to n: refused; n - 1: computed.
  Bytes n(key.modulus, key.modulus + 128);
  EXPECT_EQ(RsaPublicOperation(n.data(), 128, key, out), RsaStatus::DataError);
  Bytes below = n;
  below[127] -= 1;  // n is odd, so its last byte is not 0
  EXPECT_EQ(RsaPublicOperation(below.data(), 128, key, out), RsaStatus::Ok);
  // A longer input with a leading zero is still below n, but longer than k.
  Bytes longer(129, 0);
  std::uint32_t length = 0;
  EXPECT_EQ(OpenRsaBlock(longer.data(), 129, key, out, &length), RsaStatus::LengthError);

  const Bytes block = Raise(Padded(0x01, 8, 0x00), Keys().signerA);
  RsaPublicKey noBits = key;
  noBits.bits[0] = noBits.bits[1] = 0;
  EXPECT_EQ(OpenRsaBlock(block.data(), 128, noBits, out, &length), RsaStatus::LengthError);
  RsaPublicKey tooWide = key;
  tooWide.bits[0] = 0x08;  // 1032 bits: k = 129
  EXPECT_EQ(OpenRsaBlock(block.data(), 128, tooWide, out, &length), RsaStatus::LengthError);
  // An exponent of 0 turns every input into 1, which is no type-1 block.
  RsaPublicKey zeroExponent = key;
  std::memset(zeroExponent.exponent, 0, 128);
  EXPECT_EQ(RsaPublicOperation(block.data(), 128, zeroExponent, out), RsaStatus::Ok);
  EXPECT_EQ(out[127], 1);
  EXPECT_EQ(OpenRsaBlock(block.data(), 128, zeroExponent, out, &length), RsaStatus::DataError);
}

TEST_F(RsaSigningTest, OpeningAStringOfBlocks) {
  // Three blocks of 117, 100 and 1 payload bytes.
  Bytes input;
  Bytes expected;
  std::mt19937 rng(3);
  for (std::size_t size : {117u, 100u, 1u}) {
    const Bytes payload = test::RandomBytes(rng, size);
    std::uint8_t block[128];
    ASSERT_TRUE(SignRsaBlock(payload, Keys().signerA, block));
    input.insert(input.end(), block, block + 128);
    expected.insert(expected.end(), payload.begin(), payload.end());
  }
  const RsaPublicKey key = PublicA();
  Bytes output(3 * 117, 0);
  std::uint32_t length = 0;
  ResultCode result = kResultOk;
  ASSERT_EQ(OpenRsaBlocks(input.data(), 384, output.data(), &length, 384, key, &result), 1);
  EXPECT_EQ(result, kResultOk);
  EXPECT_EQ(Bytes(output.begin(), output.begin() + length), expected);

  // A limit below the input opens nothing.
  EXPECT_EQ(OpenRsaBlocks(input.data(), 384, output.data(), &length, 383, key, &result), 0);
  EXPECT_EQ(result, kResultRsaInputTooLong);
  EXPECT_EQ(length, 0u);
  // One damaged piece fails the whole string.
  result = kResultOk;
  input[200] ^= 1;
  EXPECT_EQ(OpenRsaBlocks(input.data(), 384, output.data(), &length, 384, key, &result), 0);
  EXPECT_EQ(result, kResultRsaBlockInvalid);
  EXPECT_EQ(length, 0u);
  // A key without bits takes every piece for too long.
  result = kResultOk;
  RsaPublicKey noBits = key;
  noBits.bits[0] = noBits.bits[1] = 0;
  EXPECT_EQ(OpenRsaBlocks(input.data(), 128, output.data(), &length, 128, noBits, &result), 0);
  EXPECT_EQ(result, kResultRsaBlockInvalid);
  // An empty string holds no piece: it opens to nothing, even under that key.
  result = kResultOk;
  length = 12345;
  EXPECT_EQ(OpenRsaBlocks(input.data(), 0, output.data(), &length, 0, noBits, &result), 1);
  EXPECT_EQ(result, kResultOk);
  EXPECT_EQ(length, 0u);
}

TEST_F(RsaSigningTest, KnownAnswersOfTheOpensslCommandLine) {
  if (!test::OpensslAvailable()) GTEST_SKIP() << "openssl is not available here";
  test::ScratchDir scratch;
  const std::string key = std::string(LBX_TEST_SIGNING_DIR) + "/signer-a.pem";
  std::mt19937 rng(5);
  for (std::size_t size : {0u, 1u, 68u, 117u}) {
    const Bytes payload = test::RandomBytes(rng, size);
    test::WriteFile(scratch.File("payload"), payload);
    // openssl pads the raw payload with type 1 and raises it to d: the padding
    // is deterministic, so the two blocks agree byte for byte. (rsautl, as
    // pkeyutl takes anything above 64 bytes for no hash.)
    test::RunCommand("openssl rsautl -sign -inkey '" + key + "' -in '" + scratch.File("payload") + "' -out '" +
                     scratch.File("theirs") + "'");
    const Bytes theirs = test::ReadFile(scratch.File("theirs"));
    std::uint8_t ours[128];
    ASSERT_TRUE(SignRsaBlock(payload, Keys().signerA, ours));
    ASSERT_EQ(theirs.size(), 128u) << size;
    EXPECT_EQ(test::ToHex(theirs), test::ToHex(ours, 128)) << size;
    std::uint8_t opened[128];
    std::uint32_t length = 0;
    ASSERT_EQ(OpenRsaBlock(theirs.data(), 128, PublicA(), opened, &length), RsaStatus::Ok);
    EXPECT_EQ(Bytes(opened, opened + length), payload);
    // And openssl recovers what the packer signed.
    test::WriteFile(scratch.File("ours"), Bytes(ours, ours + 128));
    const std::string recovered =
        test::RunCommand(std::string(size <= 64 ? "openssl pkeyutl -verifyrecover" : "openssl rsautl -verify") +
                         " -inkey '" + key + "' -in '" + scratch.File("ours") + "'");
    EXPECT_EQ(Bytes(recovered.begin(), recovered.end()), payload) << size;
  }
  // The bare public operation on random values below n.
  for (int round = 0; round < 4; ++round) {
    Bytes m = test::RandomBytes(rng, 128);
    m[0] &= 0x7F;
    test::WriteFile(scratch.File("m"), m);
    const std::string c = test::RunCommand("openssl pkeyutl -encrypt -pkeyopt rsa_padding_mode:none -inkey '" + key +
                                           "' -in '" + scratch.File("m") + "'");
    std::uint8_t ours[128];
    ASSERT_EQ(RsaPublicOperation(m.data(), 128, PublicA(), ours), RsaStatus::Ok);
    EXPECT_EQ(test::ToHex(test::ToBytes(c)), test::ToHex(ours, 128));
  }
}

TEST_F(RsaSigningTest, PrivateKeyForms) {
  if (!test::OpensslAvailable()) GTEST_SKIP() << "openssl is not available here";
  test::ScratchDir scratch;
  const std::string key = std::string(LBX_TEST_SIGNING_DIR) + "/signer-a.pem";
  // The traditional form of the same key gives the same numbers.
  test::RunCommand("openssl rsa -in '" + key + "' -traditional -out '" + scratch.File("pkcs1.pem") + "'");
  RsaPrivateKey pkcs1;
  ASSERT_EQ(ReadRsaPrivateKeyFile(scratch.File("pkcs1.pem"), &pkcs1), "");
  EXPECT_EQ(pkcs1.modulus, Keys().signerA.modulus);
  EXPECT_EQ(pkcs1.publicExponent, Keys().signerA.publicExponent);
  EXPECT_EQ(pkcs1.privateExponent, Keys().signerA.privateExponent);

  struct Refused {
    std::string command;  // writes scratch file "k.pem"
    std::string problem;  // part of the message
  } refused[] = {
      {"openssl genrsa -out K 2048", "exactly 1024 bits"},
      {"openssl genrsa -out K 512", "exactly 1024 bits"},
      {"openssl rsa -in '" + key + "' -pubout -out K", "public key"},
      {"openssl pkey -in '" + key + "' -aes128 -passout pass:x -out K", "passphrase"},
      {"openssl rsa -in '" + key + "' -traditional -aes128 -passout pass:x -out K", "passphrase"},
  };
  for (const Refused& r : refused) {
    std::string command = r.command;
    command.replace(command.find(" K"), 2, " '" + scratch.File("k.pem") + "'");
    std::remove(scratch.File("k.pem").c_str());
    test::RunCommand(command);
    RsaPrivateKey parsed;
    EXPECT_NE(ReadRsaPrivateKeyFile(scratch.File("k.pem"), &parsed).find(r.problem), std::string::npos) << r.command;
  }
}

TEST(RsaPrivateKeyText, DamagedPemIsRefused) {
  for (const char* text : {"", "no key here", "-----BEGIN PRIVATE KEY-----\n!!!!\n-----END PRIVATE KEY-----\n",
                           "-----BEGIN PRIVATE KEY-----\nMAMCAQA=\n-----END PRIVATE KEY-----\n",
                           "-----BEGIN RSA PRIVATE KEY-----\nMAA=\n-----END RSA PRIVATE KEY-----\n"}) {
    RsaPrivateKey key;
    const std::string pem = text;
    EXPECT_NE(ParseRsaPrivateKeyPem(Bytes(pem.begin(), pem.end()), &key), "") << text;
  }
}

TEST(RsaPrivateKeyText, Base64) {
  struct Case {
    const char* text;
    bool ok;
    const char* bytes;
  } cases[] = {
      {"", true, ""},    {"TWFu", true, "Man"}, {"TWE=", true, "Ma"}, {"TQ==", true, "M"}, {"TW\r\nFu\n", true, "Man"},
      {"TQ", true, "M"}, {"T", false, ""},      {"TQ=x", false, ""},  {"TW*u", false, ""}, {"TQ===", false, ""},
      {"=", false, ""},
  };
  for (const Case& c : cases) {
    Bytes out;
    const std::string text = c.text;
    EXPECT_EQ(DecodeBase64(Bytes(text.begin(), text.end()), &out), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(std::string(out.begin(), out.end()), c.bytes) << c.text;
    }
  }
}

TEST_F(RsaSigningTest, CertificateHoldsTheKeyAndTheName) {
  std::uint8_t certificate[format::kSignerCertificateSize];
  EXPECT_NE(BuildSignerCertificate(Keys().root, Keys().signerA, std::string(kLongestSignerName + 1, 'n'), certificate),
            "");
  EXPECT_NE(BuildSignerCertificate(Keys().root, Keys().signerA, "", certificate), "");
  EXPECT_NE(BuildSignerCertificate(Keys().root, Keys().signerA, "tab\there", certificate), "");
  const std::string name(kLongestSignerName, 'n');
  ASSERT_EQ(BuildSignerCertificate(Keys().root, Keys().signerA, name, certificate), "");
  // Opened under the root: the key's stored form, the name, a NUL, nothing more.
  std::uint8_t opened[3 * 117];
  std::uint32_t length = 0;
  ResultCode result = kResultOk;
  const RsaPublicKey root = RsaPublicKeyOf(Keys().root);
  ASSERT_EQ(OpenRsaBlocks(certificate, format::kSignerCertificateSize, opened, &length, format::kSignerCertificateSize,
                          root, &result),
            1);
  ASSERT_EQ(length, 258u + name.size() + 1);
  const RsaPublicKey signer = PublicA();
  EXPECT_EQ(0, std::memcmp(opened, &signer, 258));
  EXPECT_EQ(RsaKeyBits(signer), 1024u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(opened + 258)), name);

  // A signer takes a certificate only for its own key and under the given root.
  ArchiveSigner archiveSigner;
  EXPECT_EQ(archiveSigner.Set(Keys().signerA, certificate, root), "");
  EXPECT_EQ(archiveSigner.SignerName(), name);
  EXPECT_NE(archiveSigner.Set(Keys().signerB, certificate, root), "");
  EXPECT_NE(archiveSigner.Set(Keys().signerA, certificate, RsaPublicKeyOf(Keys().signerB)), "");
}

}  // namespace
}  // namespace lbx
