// AES key set-up, the portable table form and the choice between it and the
// AES-NI form (AesNi.cpp).
//
// The table form keeps the state as four little-endian column words and does
// each full round as 16 lookups into four 1 KB tables (S-box and MixColumns
// merged, one table per row, AesTables.cpp). Deciphering uses the equivalent
// inverse cipher of FIPS-197 (5.3.5), so both directions share one round shape
// and the AES-NI form can use the same deciphering schedule unchanged.
#include "crypto/Aes.h"

#include <cstring>

#include "crypto/AesForms.h"
#include "crypto/AesTables.h"
#include "crypto/ByteOrder.h"
#include "crypto/CpuFeatures.h"
#include "crypto/Md5.h"
#include "crypto/SecureWipe.h"
#include "crypto/Sha256.h"

namespace lbx {
namespace {

std::uint32_t SubWord(const AesTables& t, std::uint32_t w) {
  return t.sbox[w & 0xFF] | (std::uint32_t{t.sbox[(w >> 8) & 0xFF]} << 8) |
         (std::uint32_t{t.sbox[(w >> 16) & 0xFF]} << 16) | (std::uint32_t{t.sbox[w >> 24]} << 24);
}

// InvMixColumns of one column: the decipher tables are InvMixColumns after the
// inverse S-box, so feeding them S-box outputs leaves InvMixColumns alone.
std::uint32_t InvMixColumn(const AesTables& t, std::uint32_t w) {
  return t.decipher[0][t.sbox[w & 0xFF]] ^ t.decipher[1][t.sbox[(w >> 8) & 0xFF]] ^
         t.decipher[2][t.sbox[(w >> 16) & 0xFF]] ^ t.decipher[3][t.sbox[w >> 24]];
}

bool IsValidSchedule(const AesKeySchedule* schedule, std::uint32_t direction) {
  return schedule != nullptr && schedule->direction == direction &&
         (schedule->rounds == 10 || schedule->rounds == 12 || schedule->rounds == 14);
}

std::size_t BlockCount(std::uint32_t length) { return (length >> 4) + ((length & 15) != 0); }

}  // namespace

int AesExpandKey(const std::uint8_t* key, std::uint32_t keyLength, int direction, AesKeySchedule* schedule) {
  SecureWipe(schedule, sizeof(*schedule));
  if (keyLength != 16 && keyLength != 24 && keyLength != 32) return 0;
  const AesTables& t = GetAesTables();
  const std::uint32_t nk = keyLength / 4;
  const std::uint32_t rounds = nk + 6;
  const std::uint32_t words = 4 * (rounds + 1);

  std::uint32_t w[60];
  for (std::uint32_t i = 0; i < nk; ++i) w[i] = LoadLe32(key + 4 * i);
  for (std::uint32_t i = nk; i < words; ++i) {
    std::uint32_t temp = w[i - 1];
    if (i % nk == 0) {
      // RotWord moves byte 1 to byte 0: a right rotation of the little-endian word.
      temp = SubWord(t, RotateRight32(temp, 8)) ^ t.roundConstants[i / nk - 1];
    } else if (nk > 6 && i % nk == 4) {
      temp = SubWord(t, temp);
    }
    w[i] = w[i - nk] ^ temp;
  }

  schedule->rounds = rounds;
  if (direction != kAesDecipher) {
    schedule->direction = kAesEncipher;
    std::memcpy(schedule->roundKeys, w, 4 * words);
  } else {
    schedule->direction = kAesDecipher;
    std::uint32_t* dk = schedule->roundKeys;
    for (std::uint32_t j = 0; j < 4; ++j) {
      dk[j] = w[4 * rounds + j];
      dk[4 * rounds + j] = w[j];
    }
    for (std::uint32_t r = 1; r < rounds; ++r) {
      for (std::uint32_t j = 0; j < 4; ++j) dk[4 * r + j] = InvMixColumn(t, w[4 * (rounds - r) + j]);
    }
  }
  SecureWipe(w, sizeof(w));
  return 1;
}

int SetupAesKey(const char* password, std::uint32_t length, int direction, std::uint32_t cipherType,
                AesKeySchedule* schedule) {
  SecureWipe(schedule, sizeof(*schedule));
  std::uint8_t key[32] = {};
  std::uint32_t keyLength;
  if (cipherType == kCipherAes128) {
    Md5Of(password, length, key);
    keyLength = 16;
  } else if (cipherType == kCipherAes256) {
    // Writes nothing for an empty password, which leaves the all-zero key.
    Sha256Of(key, password, length);
    keyLength = 32;
  } else {
    return 0;
  }
  const int ok = AesExpandKey(key, keyLength, direction, schedule);
  SecureWipe(key, sizeof(key));
  return ok;
}

// One full round of the equivalent inverse cipher: InvShiftRows takes row r of
// output column c from input column c - r.
#define AES_DECIPHER_ROUND(o0, o1, o2, o3, i0, i1, i2, i3, k)                                          \
  do {                                                                                                 \
    (o0) = d0[(i0) & 0xFF] ^ d1[((i3) >> 8) & 0xFF] ^ d2[((i2) >> 16) & 0xFF] ^ d3[(i1) >> 24] ^ (k)[0]; \
    (o1) = d0[(i1) & 0xFF] ^ d1[((i0) >> 8) & 0xFF] ^ d2[((i3) >> 16) & 0xFF] ^ d3[(i2) >> 24] ^ (k)[1]; \
    (o2) = d0[(i2) & 0xFF] ^ d1[((i1) >> 8) & 0xFF] ^ d2[((i0) >> 16) & 0xFF] ^ d3[(i3) >> 24] ^ (k)[2]; \
    (o3) = d0[(i3) & 0xFF] ^ d1[((i2) >> 8) & 0xFF] ^ d2[((i1) >> 16) & 0xFF] ^ d3[(i0) >> 24] ^ (k)[3]; \
  } while (0)

// The last round has no InvMixColumns: inverse S-box bytes only.
#define AES_DECIPHER_LAST(i0, i1, i2, i3, k)                                                   \
  ((std::uint32_t{is[(i0) & 0xFF]} | (std::uint32_t{is[((i1) >> 8) & 0xFF]} << 8) |           \
    (std::uint32_t{is[((i2) >> 16) & 0xFF]} << 16) | (std::uint32_t{is[(i3) >> 24]} << 24)) ^ \
   (k))

// One full round of the cipher: ShiftRows takes row r of output column c from
// input column c + r.
#define AES_ENCIPHER_ROUND(o0, o1, o2, o3, i0, i1, i2, i3, k)                                          \
  do {                                                                                                 \
    (o0) = e0[(i0) & 0xFF] ^ e1[((i1) >> 8) & 0xFF] ^ e2[((i2) >> 16) & 0xFF] ^ e3[(i3) >> 24] ^ (k)[0]; \
    (o1) = e0[(i1) & 0xFF] ^ e1[((i2) >> 8) & 0xFF] ^ e2[((i3) >> 16) & 0xFF] ^ e3[(i0) >> 24] ^ (k)[1]; \
    (o2) = e0[(i2) & 0xFF] ^ e1[((i3) >> 8) & 0xFF] ^ e2[((i0) >> 16) & 0xFF] ^ e3[(i1) >> 24] ^ (k)[2]; \
    (o3) = e0[(i3) & 0xFF] ^ e1[((i0) >> 8) & 0xFF] ^ e2[((i1) >> 16) & 0xFF] ^ e3[(i2) >> 24] ^ (k)[3]; \
  } while (0)

#define AES_ENCIPHER_LAST(i0, i1, i2, i3, k)                                                  \
  ((std::uint32_t{sb[(i0) & 0xFF]} | (std::uint32_t{sb[((i1) >> 8) & 0xFF]} << 8) |          \
    (std::uint32_t{sb[((i2) >> 16) & 0xFF]} << 16) | (std::uint32_t{sb[(i3) >> 24]} << 24)) ^ \
   (k))

void AesDecryptBlocksTable(std::uint8_t* data, std::size_t blockCount, const AesKeySchedule& schedule) {
  const AesTables& t = GetAesTables();
  const std::uint32_t* d0 = t.decipher[0];
  const std::uint32_t* d1 = t.decipher[1];
  const std::uint32_t* d2 = t.decipher[2];
  const std::uint32_t* d3 = t.decipher[3];
  const std::uint8_t* is = t.inverseSbox;
  const std::uint32_t pairs = (schedule.rounds - 2) / 2;

  for (; blockCount != 0; --blockCount, data += 16) {
    const std::uint32_t* k = schedule.roundKeys;
    std::uint32_t s0 = LoadLe32(data) ^ k[0], s1 = LoadLe32(data + 4) ^ k[1];
    std::uint32_t s2 = LoadLe32(data + 8) ^ k[2], s3 = LoadLe32(data + 12) ^ k[3];
    std::uint32_t t0, t1, t2, t3;
    k += 4;
    for (std::uint32_t n = pairs; n != 0; --n, k += 8) {
      AES_DECIPHER_ROUND(t0, t1, t2, t3, s0, s1, s2, s3, k);
      AES_DECIPHER_ROUND(s0, s1, s2, s3, t0, t1, t2, t3, k + 4);
    }
    AES_DECIPHER_ROUND(t0, t1, t2, t3, s0, s1, s2, s3, k);
    k += 4;
    StoreLe32(data, AES_DECIPHER_LAST(t0, t3, t2, t1, k[0]));
    StoreLe32(data + 4, AES_DECIPHER_LAST(t1, t0, t3, t2, k[1]));
    StoreLe32(data + 8, AES_DECIPHER_LAST(t2, t1, t0, t3, k[2]));
    StoreLe32(data + 12, AES_DECIPHER_LAST(t3, t2, t1, t0, k[3]));
  }
}

void AesEncryptBlocksTable(std::uint8_t* data, std::size_t blockCount, const AesKeySchedule& schedule) {
  const AesTables& t = GetAesTables();
  const std::uint32_t* e0 = t.encipher[0];
  const std::uint32_t* e1 = t.encipher[1];
  const std::uint32_t* e2 = t.encipher[2];
  const std::uint32_t* e3 = t.encipher[3];
  const std::uint8_t* sb = t.sbox;
  const std::uint32_t pairs = (schedule.rounds - 2) / 2;

  for (; blockCount != 0; --blockCount, data += 16) {
    const std::uint32_t* k = schedule.roundKeys;
    std::uint32_t s0 = LoadLe32(data) ^ k[0], s1 = LoadLe32(data + 4) ^ k[1];
    std::uint32_t s2 = LoadLe32(data + 8) ^ k[2], s3 = LoadLe32(data + 12) ^ k[3];
    std::uint32_t t0, t1, t2, t3;
    k += 4;
    for (std::uint32_t n = pairs; n != 0; --n, k += 8) {
      AES_ENCIPHER_ROUND(t0, t1, t2, t3, s0, s1, s2, s3, k);
      AES_ENCIPHER_ROUND(s0, s1, s2, s3, t0, t1, t2, t3, k + 4);
    }
    AES_ENCIPHER_ROUND(t0, t1, t2, t3, s0, s1, s2, s3, k);
    k += 4;
    StoreLe32(data, AES_ENCIPHER_LAST(t0, t1, t2, t3, k[0]));
    StoreLe32(data + 4, AES_ENCIPHER_LAST(t1, t2, t3, t0, k[1]));
    StoreLe32(data + 8, AES_ENCIPHER_LAST(t2, t3, t0, t1, k[2]));
    StoreLe32(data + 12, AES_ENCIPHER_LAST(t3, t0, t1, t2, k[3]));
  }
}

#undef AES_ENCIPHER_LAST
#undef AES_ENCIPHER_ROUND
#undef AES_DECIPHER_LAST
#undef AES_DECIPHER_ROUND

void AesDecrypt(void* buffer, std::uint32_t length, const AesKeySchedule* schedule) {
  if (length == 0 || !IsValidSchedule(schedule, kAesDecipher)) return;
  auto* data = static_cast<std::uint8_t*>(buffer);
  if (CpuHasAesNi()) {
    AesDecryptBlocksAesNi(data, BlockCount(length), *schedule);
  } else {
    AesDecryptBlocksTable(data, BlockCount(length), *schedule);
  }
}

void AesEncrypt(void* buffer, std::uint32_t length, const AesKeySchedule* schedule) {
  if (length == 0 || !IsValidSchedule(schedule, kAesEncipher)) return;
  auto* data = static_cast<std::uint8_t*>(buffer);
  if (CpuHasAesNi()) {
    AesEncryptBlocksAesNi(data, BlockCount(length), *schedule);
  } else {
    AesEncryptBlocksTable(data, BlockCount(length), *schedule);
  }
}

}  // namespace lbx
