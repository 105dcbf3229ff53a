// AES (FIPS-197) in ECB mode as the archive enciphers entry data: AES-128 with
// key MD5(password) or AES-256 with key SHA-256(password), no IV, no salt.
#pragma once

#include <cstdint>

namespace lbx {

constexpr int kAesDecipher = 0;
constexpr int kAesEncipher = 1;

// Entry cipher types as stored in the archive.
constexpr std::uint32_t kCipherAes128 = 1;
constexpr std::uint32_t kCipherAes256 = 2;

struct AesKeySchedule {
  // Round keys, four words each, every word holding four key bytes in
  // little-endian order (so the array's bytes are the round keys' bytes on
  // x86). Deciphering schedules hold the keys of the equivalent inverse cipher:
  // reversed, with InvMixColumns applied to the inner ones. AES-256 needs 60
  // words; the rest is spare.
  std::uint32_t roundKeys[64];
  std::uint32_t rounds;    // 10, 12 or 14; 0 in a cleared schedule
  std::uint32_t direction; // kAesDecipher or kAesEncipher
};
static_assert(sizeof(AesKeySchedule) == 264);

// Clears the schedule, derives the key from the password by cipher type
// (1: MD5 of the first min(length, 276) bytes; 2: SHA-256 of all, 32 zero
// bytes for an empty password) and expands it for deciphering (direction 0)
// or enciphering (any other). Returns 0 for another cipher type, else 1.
int SetupAesKey(const char* password, std::uint32_t length, int direction, std::uint32_t cipherType,
                AesKeySchedule* schedule);

// The FIPS-197 key expansion of a raw 16-, 24- or 32-byte key. Returns 0 (and
// leaves a cleared schedule) for any other length, else 1.
int AesExpandKey(const std::uint8_t* key, std::uint32_t keyLength, int direction, AesKeySchedule* schedule);

// Decipher or encipher ceil(length / 16) blocks in place, each on its own
// (ECB); nothing for length 0. The buffer must hold the length rounded up to
// 16. A schedule made for the other direction, or a cleared one, does nothing.
void AesDecrypt(void* buffer, std::uint32_t length, const AesKeySchedule* schedule);
void AesEncrypt(void* buffer, std::uint32_t length, const AesKeySchedule* schedule);

}  // namespace lbx
