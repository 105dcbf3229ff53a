// Blowfish block cipher: 16 Feistel rounds over 32-bit halves with
// key-dependent S-boxes. The archive stores each half little-endian, which is
// the only way this differs from the published test vectors (big-endian).
#include "crypto/Blowfish.h"

#include <cstring>

#include "crypto/BlowfishTables.h"
#include "crypto/ByteOrder.h"
#include "crypto/Md5.h"
#include "crypto/SecureWipe.h"

namespace lbx {
namespace {

// The top byte of x picks from s[0] and the lowest from s[3]: x = 0x01020304 reads s[0][1],
// s[1][2], s[2][3] and s[3][4]. Sums wrap at 32 bits, and add, xor, add must stay in this order
// because they do not commute. The function need not be invertible, since its result is only xored
// into the other half.
inline std::uint32_t Feistel(const BlowfishKeySchedule& k, std::uint32_t x) {
  return ((k.s[0][x >> 24] + k.s[1][(x >> 16) & 0xFF]) ^ k.s[2][(x >> 8) & 0xFF]) + k.s[3][x & 0xFF];
}

// Two rounds per step, so the halves swap roles by name and no swap is stored.
#define BLOWFISH_TWO_ROUNDS(k, left, right, i, j) \
  do {                                            \
    (left) ^= (k).p[i];                           \
    (right) ^= Feistel((k), (left));              \
    (right) ^= (k).p[j];                          \
    (left) ^= Feistel((k), (right));              \
  } while (0)

inline void EncipherBlock(const BlowfishKeySchedule& k, std::uint32_t& left, std::uint32_t& right) {
  std::uint32_t l = left, r = right;
  BLOWFISH_TWO_ROUNDS(k, l, r, 0, 1);
  BLOWFISH_TWO_ROUNDS(k, l, r, 2, 3);
  BLOWFISH_TWO_ROUNDS(k, l, r, 4, 5);
  BLOWFISH_TWO_ROUNDS(k, l, r, 6, 7);
  BLOWFISH_TWO_ROUNDS(k, l, r, 8, 9);
  BLOWFISH_TWO_ROUNDS(k, l, r, 10, 11);
  BLOWFISH_TWO_ROUNDS(k, l, r, 12, 13);
  BLOWFISH_TWO_ROUNDS(k, l, r, 14, 15);
  // The last round's swap is undone, so the outputs cross over here.
  left = r ^ k.p[17];
  right = l ^ k.p[16];
}

// Runs the same rounds with p taken backwards. The first xor with p[17] recovers the r that
// enciphering ended with, and the following Feistel xor and p[16] then undo its last round, so no
// inverse of Feistel is needed.
inline void DecipherBlock(const BlowfishKeySchedule& k, std::uint32_t& left, std::uint32_t& right) {
  std::uint32_t l = left, r = right;
  BLOWFISH_TWO_ROUNDS(k, l, r, 17, 16);
  BLOWFISH_TWO_ROUNDS(k, l, r, 15, 14);
  BLOWFISH_TWO_ROUNDS(k, l, r, 13, 12);
  BLOWFISH_TWO_ROUNDS(k, l, r, 11, 10);
  BLOWFISH_TWO_ROUNDS(k, l, r, 9, 8);
  BLOWFISH_TWO_ROUNDS(k, l, r, 7, 6);
  BLOWFISH_TWO_ROUNDS(k, l, r, 5, 4);
  BLOWFISH_TWO_ROUNDS(k, l, r, 3, 2);
  left = r ^ k.p[0];
  right = l ^ k.p[1];
}

#undef BLOWFISH_TWO_ROUNDS

}  // namespace

void BlowfishExpandKey(const std::uint8_t* key, std::uint32_t keyLength, BlowfishKeySchedule* schedule) {
  // Overwrites the whole schedule, so its earlier contents do not matter. With keyLength 0 the xor
  // is skipped but the encipherments below still run.
  std::memcpy(schedule, &kBlowfishInitialSchedule, sizeof(*schedule));
  if (keyLength != 0) {
    std::uint32_t at = 0;
    for (auto& entry : schedule->p) {
      std::uint32_t word = 0;
      for (int i = 0; i < 4; ++i) {
        word = (word << 8) | key[at];
        // The key wraps by byte. A 16-byte key repeats every four entries, so p[0], p[4] and p[16]
        // are xored with the same word.
        if (++at == keyLength) at = 0;
      }
      entry ^= word;
    }
  }
  // Each encipherment runs on the schedule as it has become so far.
  std::uint32_t left = 0, right = 0;
  for (int i = 0; i < 18; i += 2) {
    EncipherBlock(*schedule, left, right);
    schedule->p[i] = left;
    schedule->p[i + 1] = right;
  }
  // left and right carry on from the last P pair; restarting them at zero, or filling the boxes in
  // another order, would give a different schedule.
  for (auto& box : schedule->s) {
    for (int i = 0; i < 256; i += 2) {
      EncipherBlock(*schedule, left, right);
      box[i] = left;
      box[i + 1] = right;
    }
  }
}

void BlowfishSetKey(const char* password, std::uint32_t length, BlowfishKeySchedule* schedule) {
  SecureWipe(schedule, sizeof(*schedule));
  // With length 0 the copy is skipped and the key becomes the MD5 of an empty message.
  if (password == nullptr) length = 0;
  if (length > kBlowfishPasswordLimit) length = kBlowfishPasswordLimit;
  std::uint8_t local[kBlowfishPasswordLimit];
  if (length != 0) std::memcpy(local, password, length);
  std::uint8_t key[kMd5DigestSize];
  Md5Of(local, length, key);
  SecureWipe(local, sizeof(local));
  BlowfishExpandKey(key, sizeof(key), schedule);
  SecureWipe(key, sizeof(key));
}

void BlowfishDecrypt(void* buffer, std::uint32_t length, const BlowfishKeySchedule* schedule) {
  auto* unit = static_cast<std::uint8_t*>(buffer);
  // A partial unit counts as a whole one: length 20 gives 2 + 1 = 3 units, so 24 bytes change.
  // Adding 7 before the shift would wrap for lengths near 2^32.
  for (std::uint32_t n = (length >> 3) + ((length & 7) != 0); n != 0; --n, unit += 8) {
    std::uint32_t left = LoadLe32(unit), right = LoadLe32(unit + 4);
    DecipherBlock(*schedule, left, right);
    StoreLe32(unit, left);
    StoreLe32(unit + 4, right);
  }
}

// Bytes past length in the last unit are enciphered too, so the rounded-up buffer must be kept
// whole for BlowfishDecrypt to restore the tail.
void BlowfishEncrypt(void* buffer, std::uint32_t length, const BlowfishKeySchedule* schedule) {
  auto* unit = static_cast<std::uint8_t*>(buffer);
  for (std::uint32_t n = (length >> 3) + ((length & 7) != 0); n != 0; --n, unit += 8) {
    std::uint32_t left = LoadLe32(unit), right = LoadLe32(unit + 4);
    EncipherBlock(*schedule, left, right);
    StoreLe32(unit, left);
    StoreLe32(unit + 4, right);
  }
}

}  // namespace lbx

