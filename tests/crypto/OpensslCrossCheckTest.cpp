// Cross-checks against the openssl command line on seeded random data and
// passwords: an independent implementation of the same published algorithms.
// Native builds only; skipped where openssl is not on PATH.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "crypto/Aes.h"
#include "crypto/AesForms.h"
#include "crypto/Blowfish.h"
#include "crypto/CpuFeatures.h"
#include "crypto/Md5.h"
#include "crypto/Sha256.h"
#include "crypto/Sha512.h"
#include "tests/crypto/CryptoTestSupport.h"

namespace lbx {
namespace {

using test::Bytes;
using test::ToHex;

// Each test gets a fresh fixture object, hence its own scratch folder and a generator starting
// from the same seed. The inputs of one test do not depend on which others ran before it. A helper
// whose command fails returns an empty result, which the callers must treat as a mismatch or a
// skip.
class OpensslCrossCheckTest : public ::testing::Test {
 protected:
  // A skip raised here keeps the test body from running at all.
  void SetUp() override {
    if (!test::OpensslAvailable()) GTEST_SKIP() << "openssl is not available here";
  }

  // Hex digest by `openssl dgst`, or "" when the command failed.
  std::string OpensslDigest(const std::string& algorithm, const Bytes& data) {
    const std::string path = scratch_.File("digest.in");
    test::WriteFile(path, data);
    const std::string output = test::RunCommand("openssl dgst -" + algorithm + " -r '" + path + "'");
    // With -r the digest comes first, followed by a space and the file name. When the output is
    // empty, find returns npos and substr yields "", which no real digest equals.
    return output.substr(0, output.find(' '));
  }

  // ECB encipherment by `openssl enc` without padding; empty when it failed.
  Bytes OpensslEncipher(const std::string& cipherOptions, const std::string& keyHex, const Bytes& plain) {
    const std::string in = scratch_.File("enc.in"), out = scratch_.File("enc.out");
    test::WriteFile(in, plain);
    // The output name is reused on every call. Without this removal, a failed command would leave
    // the previous ciphertext behind to be read as the new result.
    std::remove(out.c_str());
    // With -nopad the plain text must be a whole number of cipher blocks. -K takes the raw key in
    // hex, so openssl derives nothing from a password itself.
    test::RunCommand("openssl enc " + cipherOptions + " -e -nopad -K " + keyHex + " -in '" + in + "' -out '" + out + "'");
    return test::ReadFile(out);
  }

  std::string RandomPassword(std::size_t length) {
    std::string password;
    // The remainder is 0 to 254, so adding 1 gives byte values from 1 to 255.
    for (std::size_t i = 0; i < length; ++i) password += static_cast<char>(1 + rng_() % 255);  // no terminator inside
    return password;
  }

  test::ScratchDir scratch_;
  std::mt19937 rng_{2024};
};

TEST_F(OpensslCrossCheckTest, DigestsAtBlockAndPaddingBoundaries) {
  // 55 bytes plus marker and 8-byte length fill a 64-byte block exactly, while 56 need another;
  // 119 is the same edge one block later. For SHA-512, 111 plus 1 plus 16 fills 128 bytes and 112
  // spills over.
  for (std::size_t length : {0u, 1u, 55u, 56u, 63u, 64u, 65u, 111u, 112u, 119u, 127u, 128u, 129u, 1000u, 65537u}) {
    const Bytes data = test::RandomBytes(rng_, length);
    const auto size = static_cast<std::uint32_t>(data.size());
    std::uint8_t digest[64];

    Md5Context md5;
    Md5Init(&md5);
    Md5Update(&md5, data.data(), size);
    Md5Final(&md5, digest);
    EXPECT_EQ(ToHex(digest, 16), OpensslDigest("md5", data)) << "MD5, " << length << " bytes";

    Sha256Context sha256;
    Sha256Init(&sha256);
    Sha256Update(&sha256, data.data(), size);
    Sha256Final(&sha256, digest);
    EXPECT_EQ(ToHex(digest, 32), OpensslDigest("sha256", data)) << "SHA-256, " << length << " bytes";

    Sha512Context sha512;
    Sha512Init(&sha512);
    Sha512Update(&sha512, data.data(), size);
    Sha512Final(&sha512, digest);
    EXPECT_EQ(ToHex(digest, 64), OpensslDigest("sha512", data)) << "SHA-512, " << length << " bytes";
  }
}

TEST_F(OpensslCrossCheckTest, AesWithPasswordKeys) {
  // Pairs each cipher with the digest that turns a password into its key: 16 bytes of MD5 for
  // AES-128, 32 bytes of SHA-256 for AES-256.
  const struct {
    std::uint32_t cipherType;
    const char* digest;
    const char* cipher;
  } types[] = {{kCipherAes128, "md5", "-aes-128-ecb"}, {kCipherAes256, "sha256", "-aes-256-ecb"}};
  for (const auto& type : types) {
    for (std::size_t passwordLength : {1u, 17u, 276u, 300u}) {
      const std::string password = RandomPassword(passwordLength);
      // Only the first 276 bytes of an AES-128 password count.
      const std::size_t keyed = type.cipherType == kCipherAes128 ? std::min<std::size_t>(passwordLength, 276) : passwordLength;
      // The key comes from openssl too, so a mistake in SetupAesKey's password handling shows up
      // as wrong ciphertext, not only a mistake in the cipher.
      const std::string keyHex = OpensslDigest(type.digest, Bytes(password.begin(), password.begin() + static_cast<std::ptrdiff_t>(keyed)));
      // 37 blocks: the count is prime, so a loop taking several blocks at a time is left with a
      // remainder to handle.
      const Bytes plain = test::RandomBytes(rng_, 16 * 37);
      const Bytes expected = OpensslEncipher(type.cipher, keyHex, plain);
      // Must stop the test on failure, since the block forms below are told to process 37 blocks
      // and would run past a shorter buffer.
      ASSERT_EQ(expected.size(), plain.size()) << type.cipher;
      const std::string where = std::string(type.cipher) + ", password of " + std::to_string(passwordLength);

      AesKeySchedule encipher, decipher;
      const auto length = static_cast<std::uint32_t>(password.size());
      ASSERT_EQ(SetupAesKey(password.data(), length, kAesEncipher, type.cipherType, &encipher), 1);
      ASSERT_EQ(SetupAesKey(password.data(), length, kAesDecipher, type.cipherType, &decipher), 1);

      Bytes data = plain;
      AesEncrypt(data.data(), static_cast<std::uint32_t>(data.size()), &encipher);
      EXPECT_EQ(data, expected) << where;
      // Deciphers openssl's output, not our own, so errors that cancel out between the two
      // directions cannot hide.
      data = expected;
      AesDecrypt(data.data(), static_cast<std::uint32_t>(data.size()), &decipher);
      EXPECT_EQ(data, plain) << where;

      // Both forms on their own, whichever one the dispatch picked above.
      data = expected;
      // The single forms take a count of 16-byte blocks, where AesDecrypt takes bytes.
      AesDecryptBlocksTable(data.data(), 37, decipher);
      EXPECT_EQ(data, plain) << where << ", table form";
      // The AES-NI form may run only where the processor has those instructions; elsewhere they
      // would fault.
      if (CpuHasAesNi()) {
        data = expected;
        AesDecryptBlocksAesNi(data.data(), 37, decipher);
        EXPECT_EQ(data, plain) << where << ", AES-NI form";
      }
    }
  }
}

TEST_F(OpensslCrossCheckTest, BlowfishWithDirectoryPasswords) {
  // Works on its own copy and reverses every four bytes, so 01 02 03 04 becomes 04 03 02 01.
  // Applying it twice restores the input, which is why the same function converts both the plain
  // text and the ciphertext.
  const auto reverseHalves = [](Bytes data) {
    for (std::size_t at = 0; at + 4 <= data.size(); at += 4) std::reverse(data.begin() + at, data.begin() + at + 4);
    return data;
  };
  // 260 and 300 lie on and beyond the password limit, so the bytes after the 260th must make no
  // difference. Length 0 checks that an empty password still gives a key, the MD5 of no data.
  for (std::size_t passwordLength : {0u, 8u, 260u, 300u}) {
    const std::string password = RandomPassword(passwordLength);
    const std::size_t keyed = std::min<std::size_t>(passwordLength, 260);
    const std::string keyHex = OpensslDigest("md5", Bytes(password.begin(), password.begin() + static_cast<std::ptrdiff_t>(keyed)));
    const Bytes plain = test::RandomBytes(rng_, 8 * 41);
    // openssl keeps each half big-endian; the archive keeps it little-endian.
    const Bytes expected =
        reverseHalves(OpensslEncipher("-bf-ecb -provider legacy -provider default", keyHex, reverseHalves(plain)));
    // An empty result is taken as a missing cipher and ends the whole test as skipped; a result of
    // any other wrong length fails on the next line.
    if (expected.empty()) GTEST_SKIP() << "openssl has no Blowfish here (legacy provider missing)";
    ASSERT_EQ(expected.size(), plain.size());

    BlowfishKeySchedule schedule;
    // One schedule serves both directions here, unlike the AES schedules, which are set up
    // separately for enciphering and deciphering.
    BlowfishSetKey(password.data(), static_cast<std::uint32_t>(password.size()), &schedule);
    Bytes data = plain;
    BlowfishEncrypt(data.data(), static_cast<std::uint32_t>(data.size()), &schedule);
    EXPECT_EQ(data, expected) << "password of " << passwordLength;
    BlowfishDecrypt(data.data(), static_cast<std::uint32_t>(data.size()), &schedule);
    EXPECT_EQ(data, plain) << "password of " << passwordLength;
  }
}

}  // namespace
}  // namespace lbx
