// AES: FIPS-197 vectors in both directions and both forms, the password key
// derivation of the two cipher types, direction and block rounding rules.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "crypto/Aes.h"
#include "crypto/AesForms.h"
#include "crypto/CpuFeatures.h"
#include "crypto/Md5.h"
#include "crypto/Sha256.h"
#include "tests/crypto/CryptoTestSupport.h"

namespace lbx {
namespace {

using test::Bytes;
using test::FromHex;
using test::ToHex;

using BlockFunction = void (*)(std::uint8_t*, std::size_t, const AesKeySchedule&);

// Known vectors, the two block implementations and derived password keys are all checked by
// running the cipher calls on byte buffers and comparing the results. The vector test walks the
// function pairs that Forms lists and skips a pair whose available flag is false. Expand builds a
// schedule for one direction, and a schedule works only in that direction, so a round trip needs
// two of them. ScheduleBytes turns a schedule into bytes, which lets the key derivation tests
// compare whole schedules instead of deciphered text.
struct Form {
  const char* name;
  BlockFunction decrypt;
  BlockFunction encrypt;
  bool available;
};

std::vector<Form> Forms() {
  std::vector<Form> forms = {{"table", AesDecryptBlocksTable, AesEncryptBlocksTable, true}};
  // The entry is listed even when the processor lacks the instructions; callers must test the flag
  // before they call through its pointers.
  forms.push_back({"AES-NI", AesDecryptBlocksAesNi, AesEncryptBlocksAesNi, CpuHasAesNi()});
  // AesDecrypt/AesEncrypt through whichever form the processor picked.
  forms.push_back({"dispatch",
                   [](std::uint8_t* d, std::size_t n, const AesKeySchedule& s) {
                     // The dispatching calls take a length in bytes and a schedule pointer, so the
                     // block count is scaled here: 9 blocks become 144 bytes. The lambda captures
                     // nothing, which is what lets it convert to a plain BlockFunction pointer.
                     AesDecrypt(d, static_cast<std::uint32_t>(16 * n), &s);
                   },
                   [](std::uint8_t* d, std::size_t n, const AesKeySchedule& s) {
                     AesEncrypt(d, static_cast<std::uint32_t>(16 * n), &s);
                   },
                   true});
  return forms;
}

// EXPECT is used because ASSERT cannot return from a function that yields a value. A refused key
// is therefore reported, but the schedule still goes back to the caller.
AesKeySchedule Expand(const Bytes& key, int direction) {
  AesKeySchedule schedule;
  EXPECT_EQ(AesExpandKey(key.data(), static_cast<std::uint32_t>(key.size()), direction, &schedule), 1);
  return schedule;
}

// The copy spans the whole object, not just the round keys in use. Two schedules compare equal
// only if key setup also writes the same bytes wherever a shorter key leaves room.
Bytes ScheduleBytes(const AesKeySchedule& schedule) {
  const auto* p = reinterpret_cast<const std::uint8_t*>(&schedule);
  return Bytes(p, p + sizeof(schedule));
}

TEST(AesTest, Fips197VectorsInEveryForm) {
  const struct {
    const char* key;
    const char* plain;
    const char* cipher;
  } vectors[] = {
      // Appendix B, then C.1 to C.3.
      {"2b7e151628aed2a6abf7158809cf4f3c", "3243f6a8885a308d313198a2e0370734", "3925841d02dc09fbdc118597196a0b32"},
      {"000102030405060708090a0b0c0d0e0f", "00112233445566778899aabbccddeeff", "69c4e0d86a7b0430d8cdb78070b4c55a"},
      {"000102030405060708090a0b0c0d0e0f1011121314151617", "00112233445566778899aabbccddeeff",
       "dda97ca4864cdfe06eaf70a0ec0d7191"},
      {"000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f", "00112233445566778899aabbccddeeff",
       "8ea2b7ca516745bfeafc49904b496089"},
  };
  for (const Form& form : Forms()) {
    if (!form.available) continue;
    for (const auto& v : vectors) {
      // Nine copies, so the eight-block path and the one-block tail both run.
      Bytes data;
      for (int i = 0; i < 9; ++i) {
        const Bytes block = FromHex(v.plain);
        data.insert(data.end(), block.begin(), block.end());
      }
      const AesKeySchedule encipher = Expand(FromHex(v.key), kAesEncipher);
      form.encrypt(data.data(), 9, encipher);
      // Each block is checked on its own, since equal blocks must encipher equally when nothing
      // chains them. The buffer now holds ciphertext, and the decryption below starts from it.
      for (int i = 0; i < 9; ++i) EXPECT_EQ(ToHex(data.data() + 16 * i, 16), v.cipher) << form.name << " key " << v.key;

      const AesKeySchedule decipher = Expand(FromHex(v.key), kAesDecipher);
      form.decrypt(data.data(), 9, decipher);
      for (int i = 0; i < 9; ++i) EXPECT_EQ(ToHex(data.data() + 16 * i, 16), v.plain) << form.name << " key " << v.key;
    }
  }
}

TEST(AesTest, AesNiFormEqualsTableForm) {
  if (!CpuHasAesNi()) GTEST_SKIP() << "no AES instructions on this processor";
  std::mt19937 rng(197);
  for (std::uint32_t keyLength : {16u, 24u, 32u}) {
    // The counts sit around the eight-block group: 7 is tail only, 8 is one full group, 9 adds a
    // single block, and 61 is seven groups with a tail of 5.
    for (std::size_t blocks : {1u, 7u, 8u, 9u, 61u}) {
      const Bytes key = test::RandomBytes(rng, keyLength);
      const Bytes original = test::RandomBytes(rng, 16 * blocks);
      for (int direction : {kAesDecipher, kAesEncipher}) {
        const AesKeySchedule schedule = Expand(key, direction);
        // Both forms start from the same random bytes. Those serve for deciphering too, because
        // every 16-byte value is a valid cipher block.
        Bytes byTable = original, byAesNi = original;
        if (direction == kAesDecipher) {
          AesDecryptBlocksTable(byTable.data(), blocks, schedule);
          AesDecryptBlocksAesNi(byAesNi.data(), blocks, schedule);
        } else {
          AesEncryptBlocksTable(byTable.data(), blocks, schedule);
          AesEncryptBlocksAesNi(byAesNi.data(), blocks, schedule);
        }
        EXPECT_EQ(byTable, byAesNi) << "key length " << keyLength << ", " << blocks << " blocks, direction " << direction;
      }
    }
  }
}

TEST(AesTest, PasswordKeysByCipherType) {
  std::string password;
  // At 300 bytes the password is longer than the 276-byte limit of type 1, so a cut at that limit
  // can be told from use of the whole text.
  for (int i = 0; i < 300; ++i) password += static_cast<char>('A' + i % 26);
  const auto setup = [&](std::uint32_t length, std::uint32_t type) {
    AesKeySchedule schedule;
    EXPECT_EQ(SetupAesKey(password.data(), length, kAesDecipher, type, &schedule), 1);
    return ScheduleBytes(schedule);
  };
  // The expected key is built from the digest alone, without any length limit, so this helper
  // matches type 1 only for lengths up to 276.
  const auto md5Key = [&](std::uint32_t length) {
    Bytes key(16);
    Md5Of(password.data(), length, key.data());
    return ScheduleBytes(Expand(key, kAesDecipher));
  };
  const auto sha256Key = [&](std::uint32_t length) {
    Bytes key(32);
    Sha256Of(key.data(), password.data(), length);
    return ScheduleBytes(Expand(key, kAesDecipher));
  };

  // Type 1: MD5 of at most 276 bytes, AES-128.
  EXPECT_EQ(setup(20, 1), md5Key(20));
  // These two lines pin the limit from both sides: bytes after the first 276 change nothing, while
  // dropping the byte at index 275 changes the key.
  EXPECT_EQ(setup(300, 1), setup(276, 1));
  EXPECT_NE(setup(275, 1), setup(276, 1));
  // Type 2: SHA-256 of the whole password, AES-256.
  EXPECT_EQ(setup(20, 2), sha256Key(20));
  EXPECT_EQ(setup(300, 2), sha256Key(300));
  // This would fail if the type 1 limit were also applied to type 2.
  EXPECT_NE(setup(300, 2), setup(276, 2));
  // Empty password: type 1 keys with MD5 of the empty text, type 2 with 32 zero bytes.
  EXPECT_EQ(setup(0, 1), md5Key(0));
  EXPECT_EQ(setup(0, 2), ScheduleBytes(Expand(Bytes(32, 0), kAesDecipher)));

  AesKeySchedule schedule;
  ASSERT_EQ(SetupAesKey("pw", 2, kAesDecipher, 1, &schedule), 1);
  // The number of rounds is the key length in 32-bit words plus 6: 4 + 6 = 10 for the 16-byte MD5
  // key, and 8 + 6 = 14 for the 32-byte SHA-256 key below.
  EXPECT_EQ(schedule.rounds, 10u);
  ASSERT_EQ(SetupAesKey("pw", 2, kAesDecipher, 2, &schedule), 1);
  EXPECT_EQ(schedule.rounds, 14u);
}

TEST(AesTest, UnknownCipherTypeFailsAndLeavesACleanSchedule) {
  for (std::uint32_t type : {0u, 3u, 0xFFFFFFFFu}) {
    AesKeySchedule schedule;
    // The filler makes the zero check meaningful: zeros found afterwards must have been written by
    // the failing call, not left over from the stack.
    std::memset(&schedule, 0x5A, sizeof(schedule));
    EXPECT_EQ(SetupAesKey("pw", 2, kAesDecipher, type, &schedule), 0) << type;
    EXPECT_EQ(ScheduleBytes(schedule), Bytes(sizeof(schedule), 0)) << type;
    // A cleared schedule deciphers nothing.
    Bytes data(16, 0x33);
    AesDecrypt(data.data(), 16, &schedule);
    EXPECT_EQ(data, Bytes(16, 0x33));
  }
  AesKeySchedule schedule;
  // A length of 20 lies between the valid 16 and 24 and must be refused, not rounded. The
  // temporary key lives until the end of the full expression, so its pointer holds for the call.
  EXPECT_EQ(AesExpandKey(Bytes(20, 1).data(), 20, kAesDecipher, &schedule), 0);
  EXPECT_EQ(schedule.rounds, 0u);
}

TEST(AesTest, ScheduleOnlyWorksInItsOwnDirection) {
  AesKeySchedule encipher, decipher;
  ASSERT_EQ(SetupAesKey("pw", 2, kAesEncipher, 2, &encipher), 1);
  ASSERT_EQ(SetupAesKey("pw", 2, 7, 2, &decipher), 1);  // any non-zero direction enciphers
  EXPECT_EQ(ScheduleBytes(encipher), ScheduleBytes(decipher));
  ASSERT_EQ(SetupAesKey("pw", 2, kAesDecipher, 2, &decipher), 1);

  const Bytes original(32, 0x42);
  Bytes data = original;
  // A schedule of the wrong direction must leave the buffer untouched. The next call relies on
  // that, as it reuses the same data without restoring it.
  AesDecrypt(data.data(), 32, &encipher);
  EXPECT_EQ(data, original);
  AesEncrypt(data.data(), 32, &decipher);
  EXPECT_EQ(data, original);

  AesEncrypt(data.data(), 32, &encipher);
  // Without this check, two calls that did nothing would also pass the round trip below.
  EXPECT_NE(data, original);
  AesDecrypt(data.data(), 32, &decipher);
  EXPECT_EQ(data, original);
}

TEST(AesTest, DecryptWorksOnWholeBlocks) {
  AesKeySchedule schedule;
  ASSERT_EQ(SetupAesKey("secret", 6, kAesDecipher, 1, &schedule), 1);
  std::mt19937 rng(16);
  const Bytes original = test::RandomBytes(rng, 48);

  Bytes whole = original;
  AesDecrypt(whole.data(), 32, &schedule);

  Bytes partial = original;  // 20 bytes: the second block is deciphered in full
  // The length rounds up to whole blocks: 20 bytes make 2 blocks, so bytes 0 to 31 change and 32
  // to 47 stay. A caller's buffer must therefore reach to the end of the last block.
  AesDecrypt(partial.data(), 20, &schedule);
  EXPECT_EQ(Bytes(partial.begin(), partial.begin() + 32), Bytes(whole.begin(), whole.begin() + 32));
  EXPECT_EQ(Bytes(partial.begin() + 32, partial.end()), Bytes(original.begin() + 32, original.end()));

  Bytes none = original;
  AesDecrypt(none.data(), 0, &schedule);
  EXPECT_EQ(none, original);
}

}  // namespace
}  // namespace lbx
