// SHA-256 as FIPS 180-2 defines it. Whole blocks are compressed straight from
// the caller's data; the message schedule lives in a 16-word ring so it stays
// in registers and L1, and rounds are written out eight at a time with the
// working variables renamed instead of shifted.
#include "crypto/Sha256.h"

#include <cstring>

#include "crypto/BlockFeed.h"
#include "crypto/ByteOrder.h"
#include "crypto/SecureWipe.h"

namespace lbx {
namespace {

// First 32 bits of the fractional parts of the cube roots of the first 64 primes.
constexpr std::uint32_t kRoundConstants[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2,
};

// First 32 bits of the fractional parts of the square roots of the first 8 primes.
constexpr std::uint32_t kInitialState[8] = {
    0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a, 0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19,
};

inline std::uint32_t BigSigma0(std::uint32_t x) { return RotateRight32(x, 2) ^ RotateRight32(x, 13) ^ RotateRight32(x, 22); }
inline std::uint32_t BigSigma1(std::uint32_t x) { return RotateRight32(x, 6) ^ RotateRight32(x, 11) ^ RotateRight32(x, 25); }
inline std::uint32_t SmallSigma0(std::uint32_t x) { return RotateRight32(x, 7) ^ RotateRight32(x, 18) ^ (x >> 3); }
inline std::uint32_t SmallSigma1(std::uint32_t x) { return RotateRight32(x, 17) ^ RotateRight32(x, 19) ^ (x >> 10); }

// Ch as a select of f or g by e. Maj(a, b, c) = b ^ ((a ^ b) & (b ^ c)), and
// this round's a ^ b is the next round's b ^ c, so it is carried in bc.
#define SHA256_CH(e, f, g) ((g) ^ ((e) & ((f) ^ (g))))

#define SHA256_ROUND(a, b, c, d, e, f, g, h, k, wj)                                  \
  do {                                                                               \
    const std::uint32_t t1 = (h) + BigSigma1(e) + SHA256_CH(e, f, g) + (k) + (wj);   \
    const std::uint32_t ab = (a) ^ (b);                                              \
    (d) += t1;                                                                       \
    (h) = t1 + BigSigma0(a) + ((b) ^ (ab & bc));                                     \
    bc = ab;                                                                         \
  } while (0)

// Schedule word j (mod 16) for the rounds from 16 on, computed in place.
#define SHA256_NEXT(j) \
  (w[(j)] += SmallSigma1(w[((j) + 14) & 15]) + w[((j) + 9) & 15] + SmallSigma0(w[((j) + 1) & 15]))

#define SHA256_EIGHT(base, j, W)                                       \
  SHA256_ROUND(a, b, c, d, e, f, g, h, kRoundConstants[(base) + (j) + 0], W((j) + 0)); \
  SHA256_ROUND(h, a, b, c, d, e, f, g, kRoundConstants[(base) + (j) + 1], W((j) + 1)); \
  SHA256_ROUND(g, h, a, b, c, d, e, f, kRoundConstants[(base) + (j) + 2], W((j) + 2)); \
  SHA256_ROUND(f, g, h, a, b, c, d, e, kRoundConstants[(base) + (j) + 3], W((j) + 3)); \
  SHA256_ROUND(e, f, g, h, a, b, c, d, kRoundConstants[(base) + (j) + 4], W((j) + 4)); \
  SHA256_ROUND(d, e, f, g, h, a, b, c, kRoundConstants[(base) + (j) + 5], W((j) + 5)); \
  SHA256_ROUND(c, d, e, f, g, h, a, b, kRoundConstants[(base) + (j) + 6], W((j) + 6)); \
  SHA256_ROUND(b, c, d, e, f, g, h, a, kRoundConstants[(base) + (j) + 7], W((j) + 7))

#define SHA256_LOADED(j) w[(j)]

void Sha256Compress(std::uint32_t state[8], const std::uint8_t* data, std::size_t blockCount) {
  for (; blockCount != 0; --blockCount, data += 64) {
    std::uint32_t w[16];
    for (int i = 0; i < 16; ++i) w[i] = LoadBe32(data + 4 * i);
    std::uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    std::uint32_t e = state[4], f = state[5], g = state[6], h = state[7];
    std::uint32_t bc = b ^ c;

    SHA256_EIGHT(0, 0, SHA256_LOADED);
    SHA256_EIGHT(0, 8, SHA256_LOADED);
    for (int base = 16; base < 64; base += 16) {
      SHA256_EIGHT(base, 0, SHA256_NEXT);
      SHA256_EIGHT(base, 8, SHA256_NEXT);
    }

    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
    state[4] += e;
    state[5] += f;
    state[6] += g;
    state[7] += h;
  }
}

#undef SHA256_LOADED
#undef SHA256_EIGHT
#undef SHA256_NEXT
#undef SHA256_ROUND
#undef SHA256_CH

}  // namespace

void Sha256Init(Sha256Context* context) {
  std::memset(context, 0, sizeof(*context));
  std::memcpy(context->state, kInitialState, sizeof(kInitialState));
}

void Sha256Update(Sha256Context* context, const void* data, std::uint32_t length) {
  if (length == 0) return;
  const auto* in = static_cast<const std::uint8_t*>(data);
  std::uint32_t used = static_cast<std::uint32_t>(context->bitCount >> 3) & 63;
  context->bitCount += static_cast<std::uint64_t>(length) << 3;

  FeedBlocks<64>(context->buffer, used, in, length, [context](const std::uint8_t* blocks, std::size_t count) {
    Sha256Compress(context->state, blocks, count);
  });
}

void Sha256Final(Sha256Context* context, std::uint8_t* digest) {
  if (digest == nullptr) return;
  std::uint32_t used = static_cast<std::uint32_t>(context->bitCount >> 3) & 63;
  context->buffer[used++] = 0x80;
  if (used > 56) {
    std::memset(context->buffer + used, 0, 64 - used);
    Sha256Compress(context->state, context->buffer, 1);
    used = 0;
  }
  std::memset(context->buffer + used, 0, 56 - used);
  StoreBe64(context->buffer + 56, context->bitCount);
  Sha256Compress(context->state, context->buffer, 1);
  for (int i = 0; i < 8; ++i) StoreBe32(digest + 4 * i, context->state[i]);
  SecureWipe(context, sizeof(*context));
}

int Sha256Of(std::uint8_t* digest, const void* data, std::uint32_t length) {
  if (digest == nullptr || data == nullptr || length == 0) return 0;
  Sha256Context context;
  Sha256Init(&context);
  Sha256Update(&context, data, length);
  Sha256Final(&context, digest);
  return 1;
}

}  // namespace lbx
