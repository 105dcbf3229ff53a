// The multi-precision arithmetic under the RSA operation: byte conversions at
// their edges, long division against numbers built as q * m + r (with digit
// patterns that make the quotient estimate too large), and modular powers
// against 64-bit arithmetic.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "crypto/BigNumber.h"

namespace lbx {
namespace {

using Digits = std::vector<BigDigit>;

TEST(BigNumber, BytesToDigitsAndBack) {
  const std::uint8_t bytes[] = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09};
  BigDigit number[3];
  BigNumberFromBytes(number, 3, bytes, sizeof bytes);
  EXPECT_EQ(number[0], 0x06070809u);  // the last byte is the lowest byte of digit 0
  EXPECT_EQ(number[1], 0x02030405u);
  EXPECT_EQ(number[2], 0x00000001u);
  // Bytes beyond 4 * digits from the end are not used.
  BigNumberFromBytes(number, 2, bytes, sizeof bytes);
  EXPECT_EQ(number[1], 0x02030405u);
  EXPECT_EQ(BigNumberSignificantDigits(number, 2), 2);

  // Leading bytes left over are 0; digits that do not fit are dropped.
  const BigDigit value[2] = {0xA1B2C3D4u, 0x00000055u};
  std::uint8_t out[10];
  BigNumberToBytes(value, 2, out, sizeof out);
  const std::uint8_t wide[10] = {0, 0, 0, 0, 0, 0x55, 0xA1, 0xB2, 0xC3, 0xD4};
  EXPECT_EQ(0, std::memcmp(out, wide, sizeof wide));
  BigNumberToBytes(value, 2, out, 3);
  EXPECT_EQ(out[0], 0xB2);
  EXPECT_EQ(out[2], 0xD4);
}

TEST(BigNumber, CompareAndSignificantDigits) {
  const BigDigit a[3] = {5, 0, 1};
  const BigDigit b[3] = {7, 0, 1};
  const BigDigit zero[3] = {0, 0, 0};
  EXPECT_EQ(BigNumberCompare(a, b, 3), -1);
  EXPECT_EQ(BigNumberCompare(b, a, 3), 1);
  EXPECT_EQ(BigNumberCompare(a, a, 3), 0);
  EXPECT_EQ(BigNumberSignificantDigits(a, 3), 3);
  EXPECT_EQ(BigNumberSignificantDigits(zero, 3), 0);
}

// a = q * m + r with r < m, so a mod m must give r back.
TEST(BigNumber, ModuloUndoesMultiplyAndAdd) {
  std::mt19937 rng(77);
  auto random = [&](int digits, BigDigit fill) {
    Digits d(kMaxDigits, 0);
    for (int i = 0; i < digits; ++i) d[i] = fill != 0 ? fill : static_cast<BigDigit>(rng());
    return d;
  };
  struct Shape {
    int modulusDigits;
    int quotientDigits;
    BigDigit fill;  // 0: random digits; else every digit of m and q holds it
  } shapes[] = {{1, 1, 0},
                {2, 1, 0},
                {32, 32, 0},
                {33, 33, 0},
                {17, 5, 0},
                {32, 32, 0xFFFFFFFFu},
                {32, 32, 0x80000000u},
                {5, 33, 1},
                {32, 31, 0x7FFFFFFFu}};
  for (const Shape& s : shapes) {
    for (int round = 0; round < 20; ++round) {
      Digits m = random(s.modulusDigits, s.fill);
      if (s.fill == 0 && round % 3 == 0) m[s.modulusDigits - 1] >>= (round % 31);  // unnormalised top digit
      if (m[s.modulusDigits - 1] == 0) m[s.modulusDigits - 1] = 1;
      Digits q = random(s.quotientDigits, s.fill);
      Digits r = random(s.modulusDigits, 0);
      // r < m: clear r's top digit below m's.
      r[s.modulusDigits - 1] = m[s.modulusDigits - 1] > 0 ? static_cast<BigDigit>(rng()) % m[s.modulusDigits - 1] : 0;
      Digits a(2 * kMaxDigits, 0);
      BigNumberMultiply(a.data(), q.data(), m.data(), kMaxDigits);
      std::uint64_t carry = 0;
      for (int i = 0; i < 2 * kMaxDigits; ++i) {
        const std::uint64_t sum = static_cast<std::uint64_t>(a[i]) + (i < kMaxDigits ? r[i] : 0) + carry;
        a[i] = static_cast<BigDigit>(sum);
        carry = sum >> 32;
      }
      Digits remainder(kMaxDigits, 0xDEAD);
      BigNumberModulo(remainder.data(), a.data(), 2 * kMaxDigits, m.data(), kMaxDigits);
      EXPECT_EQ(remainder, r) << "m digits " << s.modulusDigits << ", q digits " << s.quotientDigits << ", round "
                              << round;
    }
  }
}

// a * b mod m by doubling and adding, exact for moduli below 2^63.
std::uint64_t MulMod(std::uint64_t a, std::uint64_t b, std::uint64_t m) {
  std::uint64_t result = 0;
  for (a %= m; b != 0; b >>= 1) {
    if (b & 1) result = (result + a) % m;
    a = (a + a) % m;
  }
  return result;
}

std::uint64_t PowerMod(std::uint64_t base, std::uint64_t exponent, std::uint64_t modulus) {
  std::uint64_t result = 1 % modulus, b = base % modulus;
  for (; exponent != 0; exponent >>= 1) {
    if (exponent & 1) result = MulMod(result, b, modulus);
    b = MulMod(b, b, modulus);
  }
  return result;
}

TEST(BigNumber, ModularPowerAgainstSixtyFourBitArithmetic) {
  struct Case {
    std::uint64_t base, exponent, modulus;
  } cases[] = {
      {2, 10, 1000007},
      {3, 0, 1000007},  // an exponent of 0 gives 1
      {5, 1, 97},
      {5, 2, 97},
      {5, 3, 97},  // single pairs select m, m^2, m^3
      {0, 5, 97},
      {96, 65537, 97},
      {123456789, 0xFFFFFFFFu, 0xFFFFFFFBu},
      {0xFFFFFFFEu, 0x80000000u, 0xFFFFFFFFu},
      {7, 0xC0000001u, 0x100000001ull},
      {0x12345678ABull, 0x1357, 0xFFFFFFFFFFC5ull},
  };
  for (const Case& c : cases) {
    BigDigit base[2] = {static_cast<BigDigit>(c.base), static_cast<BigDigit>(c.base >> 32)};
    BigDigit exponent[2] = {static_cast<BigDigit>(c.exponent), static_cast<BigDigit>(c.exponent >> 32)};
    BigDigit modulus[2] = {static_cast<BigDigit>(c.modulus), static_cast<BigDigit>(c.modulus >> 32)};
    BigDigit result[2];
    BigNumberModularPower(result, base, exponent, 2, modulus, 2);
    const std::uint64_t got = result[0] | (static_cast<std::uint64_t>(result[1]) << 32);
    EXPECT_EQ(got, PowerMod(c.base, c.exponent, c.modulus)) << c.base << "^" << c.exponent << " mod " << c.modulus;
  }
}

}  // namespace
}  // namespace lbx
