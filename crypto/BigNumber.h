// Unsigned multi-precision arithmetic for the RSA operation on moduli of up to
// 1024 bits.
//
// A number is an array of 32-bit digits, least significant digit first, of at
// most kMaxDigits digits (1024 bits and one digit of headroom); products are
// formed in arrays of twice that. Every operation takes the number of digits
// it works on; digits beyond a number's significant length are zero. Byte
// strings that carry numbers are big-endian.
//
// Working copies live on the stack and are wiped before each operation
// returns, because the private side of the packer runs its exponent through
// the same code.
#pragma once

#include <cstdint>

namespace lbx {

using BigDigit = std::uint32_t;

inline constexpr int kMaxDigits = 33;

// Fills digits digits from the end of bytes: the last byte becomes the lowest
// byte of digit 0. Digits beyond the string are 0; bytes more than 4 * digits
// from the end are not used.
void BigNumberFromBytes(BigDigit* number, int digits, const std::uint8_t* bytes, std::uint32_t length);

// Writes the number into length bytes from the end backwards, lowest digit
// first; leading bytes left over are 0, digits that do not fit are dropped.
void BigNumberToBytes(const BigDigit* number, int digits, std::uint8_t* bytes, std::uint32_t length);

// digits less the leading zero digits.
int BigNumberSignificantDigits(const BigDigit* number, int digits);

// -1, 0 or 1 as a is below, equal to or above b (both digits long).
int BigNumberCompare(const BigDigit* a, const BigDigit* b, int digits);

// product (2 * digits digits) = a * b.
void BigNumberMultiply(BigDigit* product, const BigDigit* a, const BigDigit* b, int digits);

// remainder (modulusDigits digits) = a mod modulus, by long division. a has at
// most 2 * kMaxDigits digits; the modulus must not be zero.
void BigNumberModulo(BigDigit* remainder, const BigDigit* a, int aDigits, const BigDigit* modulus, int modulusDigits);

// result = base^exponent mod modulus; result, base and modulus are digits
// long, the exponent exponentDigits long; base must be below the modulus. Two
// exponent bits at a time with base, base^2 and base^3; an exponent of 0 gives 1.
void BigNumberModularPower(BigDigit* result, const BigDigit* base, const BigDigit* exponent, int exponentDigits,
                           const BigDigit* modulus, int digits);

}  // namespace lbx
