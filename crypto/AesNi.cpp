// AES-NI form of the block loops. aesdec/aesdeclast implement the equivalent
// inverse cipher, so the deciphering schedule from AesExpandKey serves as is.
// Each instruction has a latency of several cycles but a throughput of one or
// two per cycle, so eight independent blocks are kept in flight; the tail runs
// one block at a time. Only these functions are compiled for AES-NI, so the
// rest of the program runs on any x86-64.
#include "crypto/AesForms.h"

#if defined(__x86_64__) || defined(__i386__)

#include <immintrin.h>

#define LBX_AESNI_TARGET __attribute__((target("aes,sse4.1")))

namespace lbx {
namespace {

LBX_AESNI_TARGET inline __m128i LoadBlock(const std::uint8_t* p) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

LBX_AESNI_TARGET inline void StoreBlock(std::uint8_t* p, __m128i v) {
  _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
}

// The round keys' bytes are in order in memory (little-endian words).
LBX_AESNI_TARGET inline void LoadRoundKeys(const AesKeySchedule& schedule, __m128i* keys) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(schedule.roundKeys);
  for (std::uint32_t r = 0; r <= schedule.rounds; ++r) keys[r] = LoadBlock(bytes + 16 * r);
}

}  // namespace

#define LBX_AESNI_EIGHT(op, key)   \
  do {                             \
    b0 = op(b0, key);              \
    b1 = op(b1, key);              \
    b2 = op(b2, key);              \
    b3 = op(b3, key);              \
    b4 = op(b4, key);              \
    b5 = op(b5, key);              \
    b6 = op(b6, key);              \
    b7 = op(b7, key);              \
  } while (0)

// The block loop of one direction: `round` and `last` are the intrinsics.
#define LBX_AESNI_BLOCKS(round, last)                                        \
  do {                                                                       \
    __m128i keys[15];                                                        \
    LoadRoundKeys(schedule, keys);                                           \
    const std::uint32_t rounds = schedule.rounds;                            \
    for (; blockCount >= 8; blockCount -= 8, data += 128) {                  \
      __m128i b0 = _mm_xor_si128(LoadBlock(data), keys[0]);                  \
      __m128i b1 = _mm_xor_si128(LoadBlock(data + 16), keys[0]);             \
      __m128i b2 = _mm_xor_si128(LoadBlock(data + 32), keys[0]);             \
      __m128i b3 = _mm_xor_si128(LoadBlock(data + 48), keys[0]);             \
      __m128i b4 = _mm_xor_si128(LoadBlock(data + 64), keys[0]);             \
      __m128i b5 = _mm_xor_si128(LoadBlock(data + 80), keys[0]);             \
      __m128i b6 = _mm_xor_si128(LoadBlock(data + 96), keys[0]);             \
      __m128i b7 = _mm_xor_si128(LoadBlock(data + 112), keys[0]);            \
      for (std::uint32_t r = 1; r < rounds; ++r) LBX_AESNI_EIGHT(round, keys[r]); \
      LBX_AESNI_EIGHT(last, keys[rounds]);                                   \
      StoreBlock(data, b0);                                                  \
      StoreBlock(data + 16, b1);                                             \
      StoreBlock(data + 32, b2);                                             \
      StoreBlock(data + 48, b3);                                             \
      StoreBlock(data + 64, b4);                                             \
      StoreBlock(data + 80, b5);                                             \
      StoreBlock(data + 96, b6);                                             \
      StoreBlock(data + 112, b7);                                            \
    }                                                                        \
    for (; blockCount != 0; --blockCount, data += 16) {                      \
      __m128i b = _mm_xor_si128(LoadBlock(data), keys[0]);                   \
      for (std::uint32_t r = 1; r < rounds; ++r) b = round(b, keys[r]);      \
      StoreBlock(data, last(b, keys[rounds]));                               \
    }                                                                        \
  } while (0)

LBX_AESNI_TARGET void AesDecryptBlocksAesNi(std::uint8_t* data, std::size_t blockCount,
                                            const AesKeySchedule& schedule) {
  LBX_AESNI_BLOCKS(_mm_aesdec_si128, _mm_aesdeclast_si128);
}

LBX_AESNI_TARGET void AesEncryptBlocksAesNi(std::uint8_t* data, std::size_t blockCount,
                                            const AesKeySchedule& schedule) {
  LBX_AESNI_BLOCKS(_mm_aesenc_si128, _mm_aesenclast_si128);
}

#undef LBX_AESNI_BLOCKS
#undef LBX_AESNI_EIGHT
#undef LBX_AESNI_TARGET

}  // namespace lbx

#else  // no AES instructions on this processor family: CpuHasAesNi() is false

namespace lbx {

void AesDecryptBlocksAesNi(std::uint8_t* data, std::size_t blockCount, const AesKeySchedule& schedule) {
  AesDecryptBlocksTable(data, blockCount, schedule);
}

void AesEncryptBlocksAesNi(std::uint8_t* data, std::size_t blockCount, const AesKeySchedule& schedule) {
  AesEncryptBlocksTable(data, blockCount, schedule);
}

}  // namespace lbx

#endif
