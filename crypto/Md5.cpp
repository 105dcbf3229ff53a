// MD5 as RFC 1321 defines it. Whole blocks are compressed straight from the
// caller's data (the signature check hashes whole archive files), only a
// partial block is copied into the context. The 64 steps are written out so
// that the shift counts, word indices and additive constants are immediates.
#include "crypto/Md5.h"

#include <cstring>

#include "crypto/BlockFeed.h"
#include "crypto/ByteOrder.h"
#include "crypto/SecureWipe.h"

namespace lbx {
namespace {

// The four auxiliary functions in forms with one operation fewer than the
// textbook ones: F selects c or d by b, G selects b or c by d.
#define MD5_F(b, c, d) ((d) ^ ((b) & ((c) ^ (d))))
#define MD5_G(b, c, d) ((c) ^ ((d) & ((b) ^ (c))))
#define MD5_H(b, c, d) ((b) ^ (c) ^ (d))
// Yields c where b is 0 and d is 1, and the complement of c for the other bit pairs.
#define MD5_I(b, c, d) ((c) ^ ((b) | ~(d)))

// Reads the message words from an x in the enclosing scope and changes only its first register.
// Callers rotate the register arguments from step to step instead of moving values. The shifts
// used run from 4 to 23, so RotateLeft32 never shifts by 32.
#define MD5_STEP(f, a, b, c, d, k, t, s)                         \
  do {                                                           \
    (a) += MD5_##f((b), (c), (d)) + x[k] + static_cast<std::uint32_t>(t); \
    (a) = RotateLeft32((a), (s)) + (b);                          \
  } while (0)

// Works on local copies of the state and stores them once after the last block; a blockCount of 0
// leaves the state as it was. data needs no alignment, because LoadLe32 copies the bytes.
void Md5Compress(std::uint32_t state[4], const std::uint8_t* data, std::size_t blockCount) {
  std::uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
  for (; blockCount != 0; --blockCount, data += 64) {
    std::uint32_t x[16];
    for (int i = 0; i < 16; ++i) x[i] = LoadLe32(data + 4 * i);
    const std::uint32_t a0 = a, b0 = b, c0 = c, d0 = d;

  // The first round takes the words in order 0 to 15.
  MD5_STEP(F, a, b, c, d,  0, 0xd76aa478,  7);
  MD5_STEP(F, d, a, b, c,  1, 0xe8c7b756, 12);
  MD5_STEP(F, c, d, a, b,  2, 0x242070db, 17);
  MD5_STEP(F, b, c, d, a,  3, 0xc1bdceee, 22);
  MD5_STEP(F, a, b, c, d,  4, 0xf57c0faf,  7);
  MD5_STEP(F, d, a, b, c,  5, 0x4787c62a, 12);
  MD5_STEP(F, c, d, a, b,  6, 0xa8304613, 17);
  MD5_STEP(F, b, c, d, a,  7, 0xfd469501, 22);
  MD5_STEP(F, a, b, c, d,  8, 0x698098d8,  7);
  MD5_STEP(F, d, a, b, c,  9, 0x8b44f7af, 12);
  MD5_STEP(F, c, d, a, b, 10, 0xffff5bb1, 17);
  MD5_STEP(F, b, c, d, a, 11, 0x895cd7be, 22);
  MD5_STEP(F, a, b, c, d, 12, 0x6b901122,  7);
  MD5_STEP(F, d, a, b, c, 13, 0xfd987193, 12);
  MD5_STEP(F, c, d, a, b, 14, 0xa679438e, 17);
  MD5_STEP(F, b, c, d, a, 15, 0x49b40821, 22);

  // Word index is (5 * i + 1) mod 16 for step i of this round: 1, 6, 11, 0 and so on. The odd
  // multiplier makes each word appear exactly once.
  MD5_STEP(G, a, b, c, d,  1, 0xf61e2562,  5);
  MD5_STEP(G, d, a, b, c,  6, 0xc040b340,  9);
  MD5_STEP(G, c, d, a, b, 11, 0x265e5a51, 14);
  MD5_STEP(G, b, c, d, a,  0, 0xe9b6c7aa, 20);
  MD5_STEP(G, a, b, c, d,  5, 0xd62f105d,  5);
  MD5_STEP(G, d, a, b, c, 10, 0x02441453,  9);
  MD5_STEP(G, c, d, a, b, 15, 0xd8a1e681, 14);
  MD5_STEP(G, b, c, d, a,  4, 0xe7d3fbc8, 20);
  MD5_STEP(G, a, b, c, d,  9, 0x21e1cde6,  5);
  MD5_STEP(G, d, a, b, c, 14, 0xc33707d6,  9);
  MD5_STEP(G, c, d, a, b,  3, 0xf4d50d87, 14);
  MD5_STEP(G, b, c, d, a,  8, 0x455a14ed, 20);
  MD5_STEP(G, a, b, c, d, 13, 0xa9e3e905,  5);
  MD5_STEP(G, d, a, b, c,  2, 0xfcefa3f8,  9);
  MD5_STEP(G, c, d, a, b,  7, 0x676f02d9, 14);
  MD5_STEP(G, b, c, d, a, 12, 0x8d2a4c8a, 20);

  // Word index is (3 * i + 5) mod 16 here: 5, 8, 11, 14, 1.
  MD5_STEP(H, a, b, c, d,  5, 0xfffa3942,  4);
  MD5_STEP(H, d, a, b, c,  8, 0x8771f681, 11);
  MD5_STEP(H, c, d, a, b, 11, 0x6d9d6122, 16);
  MD5_STEP(H, b, c, d, a, 14, 0xfde5380c, 23);
  MD5_STEP(H, a, b, c, d,  1, 0xa4beea44,  4);
  MD5_STEP(H, d, a, b, c,  4, 0x4bdecfa9, 11);
  MD5_STEP(H, c, d, a, b,  7, 0xf6bb4b60, 16);
  MD5_STEP(H, b, c, d, a, 10, 0xbebfbc70, 23);
  MD5_STEP(H, a, b, c, d, 13, 0x289b7ec6,  4);
  MD5_STEP(H, d, a, b, c,  0, 0xeaa127fa, 11);
  MD5_STEP(H, c, d, a, b,  3, 0xd4ef3085, 16);
  MD5_STEP(H, b, c, d, a,  6, 0x04881d05, 23);
  MD5_STEP(H, a, b, c, d,  9, 0xd9d4d039,  4);
  MD5_STEP(H, d, a, b, c, 12, 0xe6db99e5, 11);
  MD5_STEP(H, c, d, a, b, 15, 0x1fa27cf8, 16);
  MD5_STEP(H, b, c, d, a,  2, 0xc4ac5665, 23);

  // Word index is 7 * i mod 16 here: 0, 7, 14, 5.
  MD5_STEP(I, a, b, c, d,  0, 0xf4292244,  6);
  MD5_STEP(I, d, a, b, c,  7, 0x432aff97, 10);
  MD5_STEP(I, c, d, a, b, 14, 0xab9423a7, 15);
  MD5_STEP(I, b, c, d, a,  5, 0xfc93a039, 21);
  MD5_STEP(I, a, b, c, d, 12, 0x655b59c3,  6);
  MD5_STEP(I, d, a, b, c,  3, 0x8f0ccc92, 10);
  MD5_STEP(I, c, d, a, b, 10, 0xffeff47d, 15);
  MD5_STEP(I, b, c, d, a,  1, 0x85845dd1, 21);
  MD5_STEP(I, a, b, c, d,  8, 0x6fa87e4f,  6);
  MD5_STEP(I, d, a, b, c, 15, 0xfe2ce6e0, 10);
  MD5_STEP(I, c, d, a, b,  6, 0xa3014314, 15);
  MD5_STEP(I, b, c, d, a, 13, 0x4e0811a1, 21);
  MD5_STEP(I, a, b, c, d,  4, 0xf7537e82,  6);
  MD5_STEP(I, d, a, b, c, 11, 0xbd3af235, 10);
  MD5_STEP(I, c, d, a, b,  2, 0x2ad7d2bb, 15);
  MD5_STEP(I, b, c, d, a,  9, 0xeb86d391, 21);

    // Adding the values from before the block keeps the compression from being undone by running
    // the steps backwards. The sums stay in a to d as the starting point of the next block.
    a += a0;
    b += b0;
    c += c0;
    d += d0;
  }
  state[0] = a;
  state[1] = b;
  state[2] = c;
  state[3] = d;
}

#undef MD5_STEP
#undef MD5_F
#undef MD5_G
#undef MD5_H
#undef MD5_I

}  // namespace

void Md5Init(Md5Context* context) {
  // Zeroing bitCount also marks the buffer as empty, since the fill level is derived from it.
  std::memset(context, 0, sizeof(*context));
  context->state[0] = 0x67452301;
  context->state[1] = 0xEFCDAB89;
  context->state[2] = 0x98BADCFE;
  context->state[3] = 0x10325476;
}

void Md5Update(Md5Context* context, const void* data, std::uint32_t length) {
  // Returns before data is looked at, so a null pointer is fine with length 0.
  if (length == 0) return;
  const auto* in = static_cast<const std::uint8_t*>(data);
  // Must be read before bitCount is advanced below. After 70 bytes the count is 560 bits, and 560
  // / 8 mod 64 gives 6 bytes waiting.
  std::uint32_t used = (context->bitCount[0] >> 3) & 63;

  // The shift drops the top three bits of length, which length >> 29 adds to the high word further
  // down; a sum smaller than the old count means a carry. For 0x20000000 bytes the low word gains
  // 0 and the high word 1, which is 2^32 bits.
  const std::uint32_t lowBits = context->bitCount[0] + (length << 3);
  if (lowBits < context->bitCount[0]) ++context->bitCount[1];
  context->bitCount[0] = lowBits;
  context->bitCount[1] += length >> 29;

  FeedBlocks<64>(context->buffer, used, in, length, [context](const std::uint8_t* blocks, std::size_t count) {
    Md5Compress(context->state, blocks, count);
  });
}

void Md5Final(Md5Context* context, std::uint8_t* digest) {
  std::uint32_t used = (context->bitCount[0] >> 3) & 63;
  // There is room for this byte because FeedBlocks leaves at most 63 bytes waiting.
  context->buffer[used++] = 0x80;
  // The last 8 bytes of the final block hold the bit count. With 55 bytes waiting, used becomes 56
  // and one block is enough; with 56 it becomes 57, so this block is zero-filled and compressed
  // and the count goes into a second one.
  if (used > 56) {
    std::memset(context->buffer + used, 0, 64 - used);
    Md5Compress(context->state, context->buffer, 1);
    used = 0;
  }
  std::memset(context->buffer + used, 0, 56 - used);
  // Low word first, both little-endian. Padding never went through Md5Update, so the count covers
  // message bytes only.
  StoreLe32(context->buffer + 56, context->bitCount[0]);
  StoreLe32(context->buffer + 60, context->bitCount[1]);
  Md5Compress(context->state, context->buffer, 1);
  for (int i = 0; i < 4; ++i) StoreLe32(digest + 4 * i, context->state[i]);
  // The digest is already written out by now. The context needs Md5Init before it can be used
  // again.
  SecureWipe(context, sizeof(*context));
}

void Md5Of(const void* data, std::uint32_t length, std::uint8_t* digest) {
  // The fixed local copy is what limits the input to 276 bytes.
  std::uint8_t local[kMd5OfLimit] = {};
  if (data == nullptr) length = 0;
  // Longer input is cut without notice, so two inputs that share their first kMd5OfLimit bytes get
  // the same digest.
  if (length > kMd5OfLimit) length = kMd5OfLimit;
  if (length != 0) std::memcpy(local, data, length);
  Md5Context context;
  Md5Init(&context);
  Md5Update(&context, local, length);
  Md5Final(&context, digest);
  // The input is a password more often than not.
  SecureWipe(local, sizeof(local));
}

}  // namespace lbx
