// The S-box is the multiplicative inverse in GF(2^8) modulo x^8+x^4+x^3+x+1
// (0x11B) followed by the affine map b ^ rotl(b,1..4) ^ 0x63. Inverses come
// from log/antilog tables over the generator 3.
#include "crypto/AesTables.h"

namespace lbx {
namespace {

std::uint8_t Times2(std::uint8_t x) {
  // A set top bit would become x^8, which the cast drops; XOR with 0x1B puts back its remainder,
  // so 0x80 gives 0x1B.
  return static_cast<std::uint8_t>((x << 1) ^ ((x & 0x80) ? 0x1B : 0));
}

std::uint8_t Multiply(std::uint8_t a, std::uint8_t b) {
  std::uint8_t product = 0;
  // Shift-and-add: a doubles as b loses its low bit, so b = 0x0B adds a times 1, 2 and 8.
  for (; b != 0; b >>= 1, a = Times2(a)) {
    if (b & 1) product ^= a;
  }
  return product;
}

std::uint8_t Rotate8(std::uint8_t x, int n) {
  return static_cast<std::uint8_t>((x << n) | (x >> (8 - n)));
}

std::uint32_t Column(std::uint8_t row0, std::uint8_t row1, std::uint8_t row2, std::uint8_t row3) {
  return row0 | (std::uint32_t{row1} << 8) | (std::uint32_t{row2} << 16) | (std::uint32_t{row3} << 24);
}

// n = 0 is handled apart because shifting a 32-bit value by 32 is undefined.
std::uint32_t Rotate32(std::uint32_t x, int n) { return n == 0 ? x : (x << n) | (x >> (32 - n)); }

AesTables BuildAesTables() {
  AesTables t{};
  std::uint8_t power[255];  // 3^i
  std::uint8_t log[256] = {};
  std::uint8_t x = 1;
  // The powers of 3 run through all 255 nonzero bytes once before repeating, so this fills log for
  // every value but 0.
  for (int i = 0; i < 255; ++i) {
    power[i] = x;
    log[x] = static_cast<std::uint8_t>(i);
    x = static_cast<std::uint8_t>(x ^ Times2(x));  // x * 3
  }
  for (int v = 0; v < 256; ++v) {
    // The inverse of 3^i is 3^(255-i). The modulo is for v = 1, whose log 0 would index
    // power[255]; zero has no inverse and maps to 0.
    const std::uint8_t inverse = v == 0 ? 0 : power[(255 - log[v]) % 255];
    const auto s = static_cast<std::uint8_t>(inverse ^ Rotate8(inverse, 1) ^ Rotate8(inverse, 2) ^
                                             Rotate8(inverse, 3) ^ Rotate8(inverse, 4) ^ 0x63);
    t.sbox[v] = s;
    t.inverseSbox[s] = static_cast<std::uint8_t>(v);
  }
  std::uint8_t rcon = 1;
  for (auto& constant : t.roundConstants) {
    constant = rcon;
    rcon = Times2(rcon);
  }
  for (int v = 0; v < 256; ++v) {
    const std::uint8_t s = t.sbox[v];
    // Row 0 sits in the low byte, matching the little-endian state words. For v = 0, s is 0x63 and
    // the word is 0xA56363C6.
    const std::uint32_t forward = Column(Times2(s), s, s, static_cast<std::uint8_t>(Times2(s) ^ s));
    const std::uint8_t u = t.inverseSbox[v];
    const std::uint32_t inverse = Column(Multiply(u, 0x0E), Multiply(u, 0x09), Multiply(u, 0x0D), Multiply(u, 0x0B));
    for (int row = 0; row < 4; ++row) {
      t.encipher[row][v] = Rotate32(forward, 8 * row);
      t.decipher[row][v] = Rotate32(inverse, 8 * row);
    }
  }
  return t;
}

}  // namespace

const AesTables& GetAesTables() {
  static const AesTables tables = BuildAesTables();
  return tables;
}

}  // namespace lbx
