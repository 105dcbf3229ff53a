/*
 * Does unsigned arithmetic on numbers held as arrays of 32-bit digits, least significant digit
 * first, with the digit count passed beside the array. Big-endian byte strings are converted to
 * digits on the way in and back on the way out. Modular power sits on top: it forms each product
 * at double width with the multiply and reduces it at once with the modulo, so intermediate values
 * fit the digit count again. The functions share no state; working values live in local structs
 * that are wiped after use.
 */
#include "crypto/BigNumber.h"

#include <bit>

#include "crypto/SecureWipe.h"

namespace lbx {

namespace {

constexpr std::uint64_t kDigitMask = 0xFFFFFFFFu;

void Copy(BigDigit* to, const BigDigit* from, int digits) {
  for (int i = 0; i < digits; ++i) to[i] = from[i];
}

void Clear(BigDigit* number, int digits) {
  for (int i = 0; i < digits; ++i) number[i] = 0;
}

}  // namespace

void BigNumberFromBytes(BigDigit* number, int digits, const std::uint8_t* bytes, std::uint32_t length) {
  Clear(number, digits);
  // Input longer than the number loses its leading, most significant bytes; shorter input leaves
  // the high digits zero.
  const std::uint32_t used = length < 4u * static_cast<std::uint32_t>(digits) ? length : 4u * digits;
  for (std::uint32_t i = 0; i < used; ++i) {
    const std::uint8_t byte = bytes[length - 1 - i];
    // Bytes 01 02 03 04 05 give number[0] = 0x02030405 and number[1] = 1.
    number[i / 4] |= static_cast<BigDigit>(byte) << (8 * (i % 4));
  }
}

void BigNumberToBytes(const BigDigit* number, int digits, std::uint8_t* bytes, std::uint32_t length) {
  const std::uint32_t available = 4u * static_cast<std::uint32_t>(digits);
  for (std::uint32_t i = 0; i < length; ++i) {
    // Output longer than the number is padded with leading zeros; shorter output drops the high
    // bytes.
    const std::uint8_t byte = i < available ? static_cast<std::uint8_t>(number[i / 4] >> (8 * (i % 4))) : 0;
    bytes[length - 1 - i] = byte;
  }
}

int BigNumberSignificantDigits(const BigDigit* number, int digits) {
  while (digits > 0 && number[digits - 1] == 0) --digits;
  return digits;
}

int BigNumberCompare(const BigDigit* a, const BigDigit* b, int digits) {
  for (int i = digits - 1; i >= 0; --i) {
    if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
  }
  return 0;
}

void BigNumberMultiply(BigDigit* product, const BigDigit* a, const BigDigit* b, int digits) {
  // The product is cleared before a and b are read, so it must not overlap either of them.
  Clear(product, 2 * digits);
  for (int i = 0; i < digits; ++i) {
    if (a[i] == 0) continue;
    std::uint64_t carry = 0;
    for (int j = 0; j < digits; ++j) {
      // This cannot overflow: (2^32-1)^2 plus two terms of at most 2^32-1 is exactly 2^64-1.
      const std::uint64_t t = static_cast<std::uint64_t>(a[i]) * b[j] + product[i + j] + carry;
      product[i + j] = static_cast<BigDigit>(t);
      carry = t >> 32;
    }
    // Earlier rows reached at most index i + digits - 1, so the carry is stored rather than added.
    product[i + digits] = static_cast<BigDigit>(carry);
  }
}

// Long division with the divisor shifted left until its top digit has its top
// bit set: then a quotient digit estimated from the two top digits of the
// running remainder (refined by the divisor's second digit) is at most one too
// large, and the rare excess is put right by adding the divisor back.
void BigNumberModulo(BigDigit* remainder, const BigDigit* a, int aDigits, const BigDigit* modulus, int modulusDigits) {
  struct Work {
    BigDigit u[2 * kMaxDigits + 1];
    BigDigit v[kMaxDigits];
  } work{};
  const int n = BigNumberSignificantDigits(modulus, modulusDigits);
  const int m = BigNumberSignificantDigits(a, aDigits);
  // A zero modulus or a dividend too long for the work area yields a zero remainder.
  if (n == 0 || m > 2 * kMaxDigits) {
    Clear(remainder, modulusDigits);
    return;
  }
  // For example, 7 mod 5 shifts by 29: 0xE0000000 minus once 0xA0000000 leaves 0x40000000, which
  // shifts back to 2.
  const int shift = std::countl_zero(modulus[n - 1]);
  BigDigit* const u = work.u;
  BigDigit* const v = work.v;
  for (int i = n - 1; i >= 0; --i) {
    // The test for shift 0 avoids an undefined shift by 32.
    v[i] = (modulus[i] << shift) | (shift != 0 && i > 0 ? modulus[i - 1] >> (32 - shift) : 0);
  }
  u[m] = shift != 0 && m > 0 ? a[m - 1] >> (32 - shift) : 0;
  for (int i = m - 1; i >= 0; --i) {
    u[i] = (a[i] << shift) | (shift != 0 && i > 0 ? a[i - 1] >> (32 - shift) : 0);
  }
  for (int i = m + 1; i <= n; ++i) u[i] = 0;

  // Each pass removes one quotient digit's multiple of v from u; the quotient itself is not kept.
  // If a has fewer digits than the modulus, the loop is skipped and a is already the remainder.
  for (int j = m - n; j >= 0; --j) {
    const std::uint64_t top = (static_cast<std::uint64_t>(u[j + n]) << 32) | u[j + n - 1];
    std::uint64_t qhat = top / v[n - 1];
    std::uint64_t rhat = top % v[n - 1];
    // Once rhat needs more than 32 bits the second-digit test can no longer hold, and rhat << 32
    // would lose bits, hence the break below.
    while (qhat > kDigitMask || (n >= 2 && qhat * v[n - 2] > ((rhat << 32) | u[j + n - 2]))) {
      --qhat;
      rhat += v[n - 1];
      if (rhat > kDigitMask) break;
    }
    // u[j .. j+n] -= qhat * v
    std::uint64_t carry = 0;
    std::uint64_t borrow = 0;
    for (int i = 0; i < n; ++i) {
      const std::uint64_t p = qhat * v[i] + carry;
      carry = p >> 32;
      // A negative difference wraps around 2^64, which sets bit 32: 0 - 1 stores digit 0xFFFFFFFF
      // and borrows 1.
      const std::uint64_t t = static_cast<std::uint64_t>(u[i + j]) - (p & kDigitMask) - borrow;
      u[i + j] = static_cast<BigDigit>(t);
      borrow = (t >> 32) & 1;
    }
    const std::uint64_t t = static_cast<std::uint64_t>(u[j + n]) - carry - borrow;
    u[j + n] = static_cast<BigDigit>(t);
    bool negative = (t >> 32) != 0;
    while (negative) {
      std::uint64_t sumCarry = 0;
      for (int i = 0; i < n; ++i) {
        const std::uint64_t s = static_cast<std::uint64_t>(u[i + j]) + v[i] + sumCarry;
        u[i + j] = static_cast<BigDigit>(s);
        sumCarry = s >> 32;
      }
      const std::uint64_t s = static_cast<std::uint64_t>(u[j + n]) + sumCarry;
      u[j + n] = static_cast<BigDigit>(s);
      // A carry out of the top digit cancels the earlier wrap, so the value is non-negative again.
      negative = (s >> 32) == 0;
    }
  }

  // The remainder is written only now, after the last read of a, so it may be the same array as a.
  Clear(remainder, modulusDigits);
  for (int i = 0; i < n; ++i) {
    remainder[i] = (u[i] >> shift) | (shift != 0 ? u[i + 1] << (32 - shift) : 0);
  }
  SecureWipe(&work, sizeof(work));
}

void BigNumberModularPower(BigDigit* result, const BigDigit* base, const BigDigit* exponent, int exponentDigits,
                           const BigDigit* modulus, int digits) {
  struct Work {
    BigDigit powers[3][kMaxDigits];  // base, base^2, base^3 (mod modulus)
    BigDigit accumulator[kMaxDigits];
    BigDigit product[2 * kMaxDigits];
  } work{};
  auto multiplyInto = [&](BigDigit* target, const BigDigit* x, const BigDigit* y) {
    BigNumberMultiply(work.product, x, y, digits);
    BigNumberModulo(target, work.product, 2 * digits, modulus, digits);
  };
  // The base need not be below the modulus, since each product that uses it is reduced.
  Copy(work.powers[0], base, digits);
  multiplyInto(work.powers[1], work.powers[0], work.powers[0]);
  multiplyInto(work.powers[2], work.powers[1], work.powers[0]);
  Clear(work.accumulator, digits);
  work.accumulator[0] = 1;

  bool started = false;
  // Takes the exponent two bits at a time from the top: two squarings raise the accumulator to the
  // fourth power, then the pair's power is multiplied in. Exponent 13 is pairs 3, 1: base^3, then
  // base^12 times base. A zero exponent leaves 1.
  for (int d = BigNumberSignificantDigits(exponent, exponentDigits) - 1; d >= 0; --d) {
    for (int shift = 30; shift >= 0; shift -= 2) {
      const unsigned pair = (exponent[d] >> shift) & 3u;
      // Leading zero pairs would only square 1, so they are skipped.
      if (!started && pair == 0) continue;
      started = true;
      multiplyInto(work.accumulator, work.accumulator, work.accumulator);
      multiplyInto(work.accumulator, work.accumulator, work.accumulator);
      if (pair != 0) multiplyInto(work.accumulator, work.accumulator, work.powers[pair - 1]);
    }
  }
  Copy(result, work.accumulator, digits);
  SecureWipe(&work, sizeof(work));
}

}  // namespace lbx
