// Blowfish as the archive directory uses it: the key is the MD5 of the
// directory password, blocks are ECB with little-endian halves.
#pragma once

#include <cstdint>

namespace lbx {

struct BlowfishKeySchedule {
  std::uint32_t p[18];
  std::uint32_t s[4][256];
};
static_assert(sizeof(BlowfishKeySchedule) == 4168);

// Longest password prefix that counts for the directory key.
constexpr std::uint32_t kBlowfishPasswordLimit = 260;

// Clears the schedule and sets it up from the first min(length, 260) bytes of
// password: key = MD5 of them, then the standard key expansion. A null
// password counts as empty.
void BlowfishSetKey(const char* password, std::uint32_t length, BlowfishKeySchedule* schedule);

// The standard Blowfish key expansion of a raw key of 1 to 72 bytes (the
// published form allows up to 56): P is xored with the key bytes taken
// cyclically, most significant byte first, then 521 encipherments of the
// running block replace P and the S-boxes.
void BlowfishExpandKey(const std::uint8_t* key, std::uint32_t keyLength, BlowfishKeySchedule* schedule);

// Decipher or encipher ceil(length / 8) eight-byte units in place (nothing for
// length 0); the buffer must hold the length rounded up to 8. Each unit is two
// little-endian u32: bytes 0..3 the left half, bytes 4..7 the right half.
void BlowfishDecrypt(void* buffer, std::uint32_t length, const BlowfishKeySchedule* schedule);
void BlowfishEncrypt(void* buffer, std::uint32_t length, const BlowfishKeySchedule* schedule);

}  // namespace lbx
