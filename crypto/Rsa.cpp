/*
 * Recovers the payload that the private-key holder padded into RSA blocks. OpenRsaBlocks cuts the
 * input into pieces and hands each to OpenRsaBlock, which calls RsaPublicOperation for the modular
 * power and then strips the padding. Payloads land back to back in the caller's buffer, and block
 * failures reach the caller as one result code.
 */
#include "crypto/Rsa.h"

#include <cstring>

#include "crypto/BigNumber.h"
#include "crypto/SecureWipe.h"

namespace lbx {

RsaStatus RsaPublicOperation(const std::uint8_t* input, std::uint32_t length, const RsaPublicKey& key,
                             std::uint8_t* output) {
  const std::uint32_t k = RsaModulusBytes(key);
  if (k > kRsaFieldSize) return RsaStatus::LengthError;
  struct Work {
    BigDigit m[kMaxDigits];
    BigDigit n[kMaxDigits];
    BigDigit e[kMaxDigits];
    BigDigit r[kMaxDigits];
  } work{};
  BigNumberFromBytes(work.m, kMaxDigits, input, length);
  BigNumberFromBytes(work.n, kMaxDigits, key.modulus, kRsaFieldSize);
  BigNumberFromBytes(work.e, kMaxDigits, key.exponent, kRsaFieldSize);
  RsaStatus status = RsaStatus::Ok;
  const int digits = BigNumberSignificantDigits(work.n, kMaxDigits);
  // m >= n over the digits of n; a zero modulus admits no input at all.
  if (digits == 0 || BigNumberSignificantDigits(work.m, kMaxDigits) > digits ||
      BigNumberCompare(work.m, work.n, digits) >= 0) {
    status = RsaStatus::DataError;
  } else {
    // An exponent longer than the modulus is still exact: the power works on
    // the exponent's own digits.
    BigNumberModularPower(work.r, work.m, work.e, kMaxDigits, work.n, digits);
    for (int i = digits; i < kMaxDigits; ++i) work.r[i] = 0;
    BigNumberToBytes(work.r, kMaxDigits, output, k);
  }
  SecureWipe(&work, sizeof(work));
  return status;
}

RsaStatus OpenRsaBlock(const std::uint8_t* input, std::uint32_t length, const RsaPublicKey& key, std::uint8_t* payload,
                       std::uint32_t* payloadLength) {
  *payloadLength = 0;
  const std::uint32_t k = RsaModulusBytes(key);
  if (k > kRsaFieldSize || length > k) return RsaStatus::LengthError;
  std::uint8_t block[kRsaFieldSize];
  RsaStatus status = RsaPublicOperation(input, length, key, block);
  if (status == RsaStatus::Ok) {
    status = RsaStatus::DataError;
    // Testing k first keeps k - 1 from wrapping and the reads inside the k bytes written.
    if (k >= kRsaPaddingOverhead && block[0] == 0x00 && block[1] == 0x01) {
      std::uint32_t i = 2;
      while (i < k - 1 && block[i] == 0xFF) ++i;
      if (block[i] == 0x00) {
        ++i;
        const std::uint32_t size = k - i;
        // Enforces the eight 0xFF minimum: with k = 128, eight leave i = 11 and size 117, which
        // fits; seven leave 118, and 118 + 11 exceeds 128.
        if (size + kRsaPaddingOverhead <= k) {
          std::memcpy(payload, block + i, size);
          *payloadLength = size;
          status = RsaStatus::Ok;
        }
      }
    }
  }
  SecureWipe(block, sizeof(block));
  return status;
}

int OpenRsaBlocks(const std::uint8_t* input, std::uint32_t length, std::uint8_t* output, std::uint32_t* outputLength,
                  std::uint32_t allowed, const RsaPublicKey& key, ResultCode* result) {
  *outputLength = 0;
  if (allowed < length) {
    if (*result == kResultOk) *result = kResultRsaInputTooLong;
    return 0;
  }
  std::uint32_t total = 0;
  for (std::uint32_t at = 0; at < length; at += kRsaBlockSize) {
    // A length of 300 gives pieces of 128, 128 and 44.
    const std::uint32_t piece = length - at < kRsaBlockSize ? length - at : kRsaBlockSize;
    std::uint32_t size = 0;
    if (OpenRsaBlock(input + at, piece, key, output + total, &size) != RsaStatus::Ok) {
      // Payloads of earlier blocks are erased, so a failure leaves no partial output.
      SecureWipe(output, total);
      // An error already in *result is kept.
      if (*result == kResultOk) *result = kResultRsaBlockInvalid;
      return 0;
    }
    total += size;
  }
  *outputLength = total;
  return 1;
}

}  // namespace lbx
