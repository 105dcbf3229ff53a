// CRC-32 by carry-less multiplication (PCLMULQDQ), for long inputs.
//
// Why it is fast: the table loop is one long chain of dependent lookups, a few
// cycles per byte. Here the data is taken 16 bytes per lane and four lanes are
// kept in flight; each lane is "folded" forward over the next 64 bytes with two
// 64x64-bit carry-less multiplies by constants, which the processor starts one
// per cycle. Only at the end is the 128-bit state reduced to the 32-bit register.
//
// The algebra. Over GF(2) the raw register after feeding a message M of n bytes
// from register R is (R*x^(8n) + M*x^32) mod P; xoring R into the first four
// bytes gives the same, so the register enters as data. The first bit of the
// stream is the highest power, and in the reflected order that CRC-32 uses a
// little-endian 16-byte load puts it in bit 0: bit k of a lane holds the
// coefficient of x^(127-k). The carry-less product of two such reflected
// values is again reflected, with the top powers at bit 0; every constant below
// is chosen so that the product lands in the frame of the value it is xored with.
//
// Folding a lane X across d bits of later data: X = H*x^64 + L, with H in the
// low quadword (the higher powers) and L in the high one, so
//   X*x^d = H*x^(d+64) + L*x^d  ==  H*(x^(d+64-33) mod P) * x^33 + L*(x^(d-33) mod P) * x^33
// where the x^33 is what the reflected multiply of a 64-bit operand by a 32-bit
// constant (stored in the low 32 bits) contributes by itself. Hence for each
// distance the pair (x^(d+31) mod P, x^(d-33) mod P), for d = 128 (one lane to
// the next) and d = 512 (one round of four lanes).
//
// Reducing the last lane X (the register is X*x^32 mod P) in three steps:
//   128 -> 96 bits: H*(x^95 mod P) lands on the powers x^95.., where L*x^32
//                   already sits once L is moved to the low quadword;
//   96 -> 64 bits:  the top 32 bits times (x^63 mod P), the rest moved down;
//   64 -> 32 bits:  Barrett: the quotient is the top half of (U div x^32) * mu
//                   with mu = x^64 div P, and the register is the low 32 bits of
//                   U - quotient*P. mu and P have 33 bits, stored reflected.
//
// The constants were computed once by a throwaway script: x^n mod P by n steps
// of "shift left one bit, subtract P (0x104C11DB7) if bit 32 is set", x^64 div P
// by polynomial long division, each result then bit-reversed into 32 bits (33
// for mu and P). The script also replayed this exact sequence of operations on
// random data against the bit-at-a-time rule before the code was written.
#include "crypto/Crc32Forms.h"

#if defined(__x86_64__) || defined(__i386__)

#include <immintrin.h>

#define LBX_CLMUL_TARGET __attribute__((target("pclmul,sse4.1")))

namespace lbx {
namespace {

// x^n mod P, reflected; the name gives n.
constexpr long long kX159 = 0xAE689191;   // fold across 128 bits, high powers
constexpr long long kX95 = 0xCCAA009E;    // fold across 128 bits, low powers; 128 -> 96
constexpr long long kX543 = 0x8F352D95;   // fold across 512 bits, high powers
constexpr long long kX479 = 0x1D9513D7;   // fold across 512 bits, low powers
constexpr long long kX63 = 0xB8BC6765;    // 96 -> 64
constexpr long long kMu = 0x1F7011641;    // x^64 div P, reflected in 33 bits
constexpr long long kPoly = 0x1DB710641;  // P, reflected in 33 bits

LBX_CLMUL_TARGET inline __m128i Load(const unsigned char* p) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

// X times x^d mod P, as a 128-bit value in the frame of the data d bits later.
// k holds the high-power constant in its low quadword and the other in its high one.
LBX_CLMUL_TARGET inline __m128i Fold(__m128i x, __m128i k) {
  return _mm_xor_si128(_mm_clmulepi64_si128(x, k, 0x00), _mm_clmulepi64_si128(x, k, 0x11));
}

LBX_CLMUL_TARGET inline std::uint32_t Reduce(__m128i x) {
  const __m128i low32 = _mm_set_epi32(0, 0, 0, -1);
  const __m128i k95 = _mm_set_epi64x(0, kX95);
  const __m128i k63 = _mm_set_epi64x(0, kX63);
  const __m128i barrett = _mm_set_epi64x(kPoly, kMu);

  const __m128i t = _mm_xor_si128(_mm_clmulepi64_si128(x, k95, 0x00), _mm_srli_si128(x, 8));
  const __m128i u =
      _mm_xor_si128(_mm_clmulepi64_si128(_mm_and_si128(t, low32), k63, 0x00), _mm_srli_si128(t, 4));
  // Only the top 32 powers of u (its bits 0 to 31) may enter the quotient; its
  // other bits reach only bits 32 and up of this product, which the mask drops.
  const __m128i quotient = _mm_and_si128(_mm_clmulepi64_si128(u, barrett, 0x00), low32);
  const __m128i r = _mm_xor_si128(u, _mm_clmulepi64_si128(quotient, barrett, 0x10));
  return static_cast<std::uint32_t>(_mm_extract_epi32(r, 1));
}

}  // namespace

LBX_CLMUL_TARGET std::uint32_t Crc32UpdateClmul(std::uint32_t crcRegister, const void* data,
                                                std::uint32_t length) {
  if (data == nullptr) {
    return 0;
  }
  if (length < 16) {
    return Crc32UpdatePortable(crcRegister, data, length);
  }
  const unsigned char* p = static_cast<const unsigned char*>(data);
  const __m128i fold128 = _mm_set_epi64x(kX95, kX159);

  __m128i x = _mm_xor_si128(Load(p), _mm_cvtsi32_si128(static_cast<int>(crcRegister)));
  p += 16;
  length -= 16;

  if (length >= 48) {
    const __m128i fold512 = _mm_set_epi64x(kX479, kX543);
    __m128i x1 = Load(p);
    __m128i x2 = Load(p + 16);
    __m128i x3 = Load(p + 32);
    p += 48;
    length -= 48;
    while (length >= 64) {
      x = _mm_xor_si128(Fold(x, fold512), Load(p));
      x1 = _mm_xor_si128(Fold(x1, fold512), Load(p + 16));
      x2 = _mm_xor_si128(Fold(x2, fold512), Load(p + 32));
      x3 = _mm_xor_si128(Fold(x3, fold512), Load(p + 48));
      p += 64;
      length -= 64;
    }
    x = _mm_xor_si128(Fold(x, fold128), x1);
    x = _mm_xor_si128(Fold(x, fold128), x2);
    x = _mm_xor_si128(Fold(x, fold128), x3);
  }
  while (length >= 16) {
    x = _mm_xor_si128(Fold(x, fold128), Load(p));
    p += 16;
    length -= 16;
  }
  // The last 0 to 15 bytes cost less by table than a partial fold would.
  return Crc32UpdatePortable(Reduce(x), p, length);
}

#undef LBX_CLMUL_TARGET

}  // namespace lbx

#else  // no carry-less multiply on this processor family: CpuHasPclmul() is false

namespace lbx {

std::uint32_t Crc32UpdateClmul(std::uint32_t crcRegister, const void* data, std::uint32_t length) {
  return Crc32UpdatePortable(crcRegister, data, length);
}

}  // namespace lbx

#endif
