// Blowfish: the published vectors through the archive's byte order, the
// directory-password key derivation and the unit rounding of BlowfishDecrypt.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "crypto/Blowfish.h"
#include "crypto/Md5.h"
#include "tests/crypto/CryptoTestSupport.h"

namespace lbx {
namespace {

using test::Bytes;
using test::FromHex;
using test::ToHex;

// The published vectors write each half big-endian; the archive stores them
// little-endian, so a unit in the archive's order is the vector's bytes with
// each 4-byte half reversed.
Bytes ReverseHalves(Bytes unit) {
  // Reversing is its own inverse, so the same helper converts into the archive's order and back:
  // 01234567 89abcdef becomes 67452301 efcdab89. A tail shorter than 4 bytes would be left as it
  // is.
  for (std::size_t at = 0; at + 4 <= unit.size(); at += 4) std::reverse(unit.begin() + at, unit.begin() + at + 4);
  return unit;
}

TEST(BlowfishTest, PublishedVectorsThroughTheByteOrderRule) {
  const struct {
    const char* key;
    const char* plain;
    const char* cipher;
  } vectors[] = {
      {"0000000000000000", "0000000000000000", "4ef997456198dd78"},
      {"ffffffffffffffff", "ffffffffffffffff", "51866fd5b85ecb8a"},
      {"3000000000000000", "1000000000000001", "7d856f9a613063f2"},
      {"1111111111111111", "1111111111111111", "2466dd878b963c9d"},
      {"0123456789abcdef", "1111111111111111", "61f9c3802281b096"},
      {"fedcba9876543210", "0123456789abcdef", "0aceab0fc6a0a28d"},
      {"f0", "fedcba9876543210", "f9ad597c49db005e"},  // a one-byte key: cyclic use of the key bytes
      {"f0e1d2c3b4a5968778695a4b3c2d1e0f0011223344556677", "fedcba9876543210", "05044b62fa52d080"},
  };
  for (const auto& v : vectors) {
    // The key goes in exactly as published; only the data halves are reversed.
    const Bytes key = FromHex(v.key);
    BlowfishKeySchedule schedule;
    BlowfishExpandKey(key.data(), static_cast<std::uint32_t>(key.size()), &schedule);

    Bytes unit = ReverseHalves(FromHex(v.plain));
    BlowfishEncrypt(unit.data(), 8, &schedule);
    EXPECT_EQ(ToHex(ReverseHalves(unit)), v.cipher) << "key " << v.key;

    // Decryption starts again from the published ciphertext, not from the encrypted unit, so a
    // fault in one direction cannot hide one in the other. The same schedule serves both, as
    // Blowfish deciphers with the same subkeys in reverse order.
    unit = ReverseHalves(FromHex(v.cipher));
    BlowfishDecrypt(unit.data(), 8, &schedule);
    EXPECT_EQ(ToHex(ReverseHalves(unit)), v.plain) << "key " << v.key;
  }
}

TEST(BlowfishTest, KeyIsMd5OfTheFirst260PasswordBytes) {
  std::string password;
  for (int i = 0; i < 300; ++i) password += static_cast<char>('!' + i % 90);
  const auto scheduleOf = [&](std::uint32_t length) {
    BlowfishKeySchedule schedule;
    BlowfishSetKey(password.data(), length, &schedule);
    // The whole object is compared, so a difference in any subkey or table entry shows.
    return Bytes(reinterpret_cast<const std::uint8_t*>(&schedule),
                 reinterpret_cast<const std::uint8_t*>(&schedule) + sizeof(schedule));
  };
  // No limit is applied here, so the result can match BlowfishSetKey only for lengths up to 260.
  const auto md5Schedule = [&](std::uint32_t length) {
    std::uint8_t key[16];
    Md5Of(password.data(), length, key);
    BlowfishKeySchedule schedule;
    BlowfishExpandKey(key, 16, &schedule);
    return Bytes(reinterpret_cast<const std::uint8_t*>(&schedule),
                 reinterpret_cast<const std::uint8_t*>(&schedule) + sizeof(schedule));
  };

  EXPECT_EQ(scheduleOf(300), scheduleOf(260));
  EXPECT_EQ(scheduleOf(261), scheduleOf(260));
  // The byte at index 259 must still count. With the two checks above, this fixes the cut at
  // exactly 260 bytes.
  EXPECT_NE(scheduleOf(259), scheduleOf(260));
  // The comparisons so far only locate the cut; this one and the next two tie the key to the plain
  // MD5 digest.
  EXPECT_EQ(scheduleOf(260), md5Schedule(260));
  EXPECT_EQ(scheduleOf(5), md5Schedule(5));
  EXPECT_EQ(scheduleOf(0), md5Schedule(0));
  BlowfishKeySchedule fromNull;
  // A null password is treated as empty even though the length says 12, so the pointer must be
  // tested before the length is used.
  BlowfishSetKey(nullptr, 12, &fromNull);
  EXPECT_EQ(std::memcmp(&fromNull, scheduleOf(0).data(), sizeof(fromNull)), 0);
}

TEST(BlowfishTest, DecryptWorksOnWholeUnits) {
  BlowfishKeySchedule schedule;
  BlowfishSetKey("secret", 6, &schedule);
  std::mt19937 rng(8);
  const Bytes original = test::RandomBytes(rng, 32);

  Bytes whole = original;
  BlowfishDecrypt(whole.data(), 16, &schedule);

  Bytes partial = original;  // 9 bytes: the second unit is deciphered in full
  // Lengths round up to units of 8 bytes: 9 becomes 2 units, so bytes 0 to 15 change and 16 to 31
  // stay. The buffer must hold the full last unit.
  BlowfishDecrypt(partial.data(), 9, &schedule);
  EXPECT_EQ(Bytes(partial.begin(), partial.begin() + 16), Bytes(whole.begin(), whole.begin() + 16));
  EXPECT_EQ(Bytes(partial.begin() + 16, partial.end()), Bytes(original.begin() + 16, original.end()));

  Bytes none = original;
  BlowfishDecrypt(none.data(), 0, &schedule);
  EXPECT_EQ(none, original);

  // Enciphering undoes the earlier 16-byte decryption with the same schedule, unlike AES, where
  // each direction needs its own. Comparing all 32 bytes also shows that neither call touched the
  // second half.
  BlowfishEncrypt(whole.data(), 16, &schedule);
  EXPECT_EQ(whole, original);
}

}  // namespace
}  // namespace lbx
