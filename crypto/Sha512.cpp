// SHA-512 as FIPS 180-2 defines it, laid out like Sha256.cpp: whole blocks from
// the caller's data, a 16-word schedule ring, rounds eight at a time.
#include "crypto/Sha512.h"

#include <cstring>

#include "crypto/BlockFeed.h"
#include "crypto/ByteOrder.h"
#include "crypto/SecureWipe.h"

namespace lbx {
namespace {

// First 64 bits of the fractional parts of the cube roots of the first 80 primes.
constexpr std::uint64_t kRoundConstants[80] = {
    0x428a2f98d728ae22, 0x7137449123ef65cd, 0xb5c0fbcfec4d3b2f, 0xe9b5dba58189dbbc,
    0x3956c25bf348b538, 0x59f111f1b605d019, 0x923f82a4af194f9b, 0xab1c5ed5da6d8118,
    0xd807aa98a3030242, 0x12835b0145706fbe, 0x243185be4ee4b28c, 0x550c7dc3d5ffb4e2,
    0x72be5d74f27b896f, 0x80deb1fe3b1696b1, 0x9bdc06a725c71235, 0xc19bf174cf692694,
    0xe49b69c19ef14ad2, 0xefbe4786384f25e3, 0x0fc19dc68b8cd5b5, 0x240ca1cc77ac9c65,
    0x2de92c6f592b0275, 0x4a7484aa6ea6e483, 0x5cb0a9dcbd41fbd4, 0x76f988da831153b5,
    0x983e5152ee66dfab, 0xa831c66d2db43210, 0xb00327c898fb213f, 0xbf597fc7beef0ee4,
    0xc6e00bf33da88fc2, 0xd5a79147930aa725, 0x06ca6351e003826f, 0x142929670a0e6e70,
    0x27b70a8546d22ffc, 0x2e1b21385c26c926, 0x4d2c6dfc5ac42aed, 0x53380d139d95b3df,
    0x650a73548baf63de, 0x766a0abb3c77b2a8, 0x81c2c92e47edaee6, 0x92722c851482353b,
    0xa2bfe8a14cf10364, 0xa81a664bbc423001, 0xc24b8b70d0f89791, 0xc76c51a30654be30,
    0xd192e819d6ef5218, 0xd69906245565a910, 0xf40e35855771202a, 0x106aa07032bbd1b8,
    0x19a4c116b8d2d0c8, 0x1e376c085141ab53, 0x2748774cdf8eeb99, 0x34b0bcb5e19b48a8,
    0x391c0cb3c5c95a63, 0x4ed8aa4ae3418acb, 0x5b9cca4f7763e373, 0x682e6ff3d6b2b8a3,
    0x748f82ee5defb2fc, 0x78a5636f43172f60, 0x84c87814a1f0ab72, 0x8cc702081a6439ec,
    0x90befffa23631e28, 0xa4506cebde82bde9, 0xbef9a3f7b2c67915, 0xc67178f2e372532b,
    0xca273eceea26619c, 0xd186b8c721c0c207, 0xeada7dd6cde0eb1e, 0xf57d4f7fee6ed178,
    0x06f067aa72176fba, 0x0a637dc5a2c898a6, 0x113f9804bef90dae, 0x1b710b35131c471b,
    0x28db77f523047d84, 0x32caab7b40c72493, 0x3c9ebe0a15c9bebc, 0x431d67c49c100d4c,
    0x4cc5d4becb3e42b6, 0x597f299cfc657e2a, 0x5fcb6fab3ad6faec, 0x6c44198c4a475817,
};

// First 64 bits of the fractional parts of the square roots of the first 8 primes.
constexpr std::uint64_t kInitialState[8] = {
    0x6a09e667f3bcc908, 0xbb67ae8584caa73b, 0x3c6ef372fe94f82b, 0xa54ff53a5f1d36f1,
    0x510e527fade682d1, 0x9b05688c2b3e6c1f, 0x1f83d9abfb41bd6b, 0x5be0cd19137e2179,
};

inline std::uint64_t BigSigma0(std::uint64_t x) { return RotateRight64(x, 28) ^ RotateRight64(x, 34) ^ RotateRight64(x, 39); }
inline std::uint64_t BigSigma1(std::uint64_t x) { return RotateRight64(x, 14) ^ RotateRight64(x, 18) ^ RotateRight64(x, 41); }
// The Small pair feeds the message schedule and ends in a plain shift, not a rotation, so low bits
// drop out there.
inline std::uint64_t SmallSigma0(std::uint64_t x) { return RotateRight64(x, 1) ^ RotateRight64(x, 8) ^ (x >> 7); }
inline std::uint64_t SmallSigma1(std::uint64_t x) { return RotateRight64(x, 19) ^ RotateRight64(x, 61) ^ (x >> 6); }

// Bitwise select without a NOT: where e is 1, g ^ (f ^ g) gives f; where e is 0, g remains.
#define SHA512_CH(e, f, g) ((g) ^ ((e) & ((f) ^ (g))))
// Each result bit is the value that at least two inputs share: 1, 0, 1 gives 0 | (1 & 1) = 1. It
// is computed whole in each round, so unlike Sha256.cpp no term is carried from one round to the
// next.
#define SHA512_MAJ(a, b, c) (((a) & (b)) | ((c) & ((a) | (b))))

// Only d and h change; the other six variables keep their values and merely get new names in the
// next round. wj must appear exactly once in the body, because SHA512_NEXT updates the ring as it
// is evaluated.
#define SHA512_ROUND(a, b, c, d, e, f, g, h, k, wj)                                  \
  do {                                                                               \
    const std::uint64_t t1 = (h) + BigSigma1(e) + SHA512_CH(e, f, g) + (k) + (wj);   \
    (d) += t1;                                                                       \
    (h) = t1 + BigSigma0(a) + SHA512_MAJ(a, b, c);                                   \
  } while (0)

// Before the update w[j] still holds the word from 16 rounds ago, and offsets 14, 9 and 1 reach
// the words 2, 7 and 15 rounds back. Round 18 has j = 2 and reads w[0], which round 16 has already
// replaced, so the words must be computed in strict round order.
#define SHA512_NEXT(j) \
  (w[(j)] += SmallSigma1(w[((j) + 14) & 15]) + w[((j) + 9) & 15] + SmallSigma0(w[((j) + 1) & 15]))

// Each line moves the names one place, so after eight rounds every variable is back in its own
// role and the macro can be repeated. W is the name of the macro that supplies the schedule word:
// SHA512_LOADED or SHA512_NEXT.
#define SHA512_EIGHT(base, j, W)                                       \
  SHA512_ROUND(a, b, c, d, e, f, g, h, kRoundConstants[(base) + (j) + 0], W((j) + 0)); \
  SHA512_ROUND(h, a, b, c, d, e, f, g, kRoundConstants[(base) + (j) + 1], W((j) + 1)); \
  SHA512_ROUND(g, h, a, b, c, d, e, f, kRoundConstants[(base) + (j) + 2], W((j) + 2)); \
  SHA512_ROUND(f, g, h, a, b, c, d, e, kRoundConstants[(base) + (j) + 3], W((j) + 3)); \
  SHA512_ROUND(e, f, g, h, a, b, c, d, kRoundConstants[(base) + (j) + 4], W((j) + 4)); \
  SHA512_ROUND(d, e, f, g, h, a, b, c, kRoundConstants[(base) + (j) + 5], W((j) + 5)); \
  SHA512_ROUND(c, d, e, f, g, h, a, b, kRoundConstants[(base) + (j) + 6], W((j) + 6)); \
  SHA512_ROUND(b, c, d, e, f, g, h, a, kRoundConstants[(base) + (j) + 7], W((j) + 7))

#define SHA512_LOADED(j) w[(j)]

void Sha512Compress(std::uint64_t state[8], const std::uint8_t* data, std::size_t blockCount) {
  for (; blockCount != 0; --blockCount, data += 128) {
    std::uint64_t w[16];
    for (int i = 0; i < 16; ++i) w[i] = LoadBe64(data + 8 * i);
    std::uint64_t a = state[0], b = state[1], c = state[2], d = state[3];
    std::uint64_t e = state[4], f = state[5], g = state[6], h = state[7];

    // Rounds 0 to 15 use the message words as loaded; the ring is not updated until round 16.
    SHA512_EIGHT(0, 0, SHA512_LOADED);
    SHA512_EIGHT(0, 8, SHA512_LOADED);
    // Four passes of 16 rounds, with base 16, 32, 48 and 64, bring the total to 80. The ring index
    // restarts at 0 in each pass while base moves on through the constants.
    for (int base = 16; base < 80; base += 16) {
      SHA512_EIGHT(base, 0, SHA512_NEXT);
      SHA512_EIGHT(base, 8, SHA512_NEXT);
    }

    // Adding the block's starting state makes the compression hard to run backwards; the sum is
    // also the starting state for the next block.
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

#undef SHA512_LOADED
#undef SHA512_EIGHT
#undef SHA512_NEXT
#undef SHA512_ROUND
#undef SHA512_MAJ
#undef SHA512_CH

}  // namespace

// The zeroed bit count also marks the buffer as empty, since the fill level is derived from it.
void Sha512Init(Sha512Context* context) {
  std::memset(context, 0, sizeof(*context));
  std::memcpy(context->state, kInitialState, sizeof(kInitialState));
}

void Sha512Update(Sha512Context* context, const void* data, std::uint32_t length) {
  if (length == 0) return;
  const auto* in = static_cast<const std::uint8_t*>(data);
  // The fill level is not stored but comes from the byte count modulo 128, so it must be read
  // before the count is advanced. After 200 bytes the count is 1600 bits, and 200 & 127 gives 72
  // bytes waiting.
  std::uint32_t used = static_cast<std::uint32_t>(context->bitCount[0] >> 3) & 127;

  // A u32 length adds less than 2^35 bits, so one carry into the high word is
  // the most there can be.
  const std::uint64_t lowBits = context->bitCount[0] + (static_cast<std::uint64_t>(length) << 3);
  // An unsigned sum smaller than one of its operands has wrapped.
  if (lowBits < context->bitCount[0]) ++context->bitCount[1];
  context->bitCount[0] = lowBits;

  FeedBlocks<128>(context->buffer, used, in, length, [context](const std::uint8_t* blocks, std::size_t count) {
    Sha512Compress(context->state, blocks, count);
  });
}

void Sha512Final(Sha512Context* context, std::uint8_t* digest) {
  if (digest == nullptr) return;
  std::uint32_t used = static_cast<std::uint32_t>(context->bitCount[0] >> 3) & 127;
  // At most 127 bytes are waiting here, so the marker byte has room.
  context->buffer[used++] = 0x80;
  // The last 16 bytes of the final block belong to the length. A 111-byte message has used = 112
  // and still fits one block; with 112 bytes used is 113, so this block is zero-filled and
  // compressed, and the length goes into a second one.
  if (used > 112) {
    std::memset(context->buffer + used, 0, 128 - used);
    Sha512Compress(context->state, context->buffer, 1);
    used = 0;
  }
  std::memset(context->buffer + used, 0, 112 - used);
  // The length is one 128-bit big-endian number, hence the high word first although bitCount
  // stores it second. For a 3-byte message the low word is 24.
  StoreBe64(context->buffer + 112, context->bitCount[1]);
  StoreBe64(context->buffer + 120, context->bitCount[0]);
  Sha512Compress(context->state, context->buffer, 1);
  for (int i = 0; i < 8; ++i) StoreBe64(digest + 8 * i, context->state[i]);
  // The wipe clears the chaining state too, so the context needs Sha512Init before it can start
  // another message.
  SecureWipe(context, sizeof(*context));
}

}  // namespace lbx
