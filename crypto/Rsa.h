// RSA opening: the public-key operation on moduli of up to 1024 bits and the
// removal of PKCS #1 v1.5 block-type-1 padding from blocks that the holder of
// the private key produced. The signature check is its only user.
#pragma once

#include <cstdint>

#include "startup/ResultCode.h"

namespace lbx {

inline constexpr std::uint32_t kRsaMaxBits = 1024;
inline constexpr std::uint32_t kRsaFieldSize = 128;       // modulus and exponent fields
inline constexpr std::uint32_t kRsaBlockSize = 128;       // OpenRsaBlocks cuts its input into these
inline constexpr std::uint32_t kRsaPaddingOverhead = 11;  // 0x00 0x01, eight 0xFF at least, 0x00

// The stored form of a public key, used as it is in memory: the built-in root
// key and the signer key inside a certificate.
struct RsaPublicKey {
  std::uint8_t bits[2];                  // modulus size in bits, u16 little-endian; at most 1024
  std::uint8_t modulus[kRsaFieldSize];   // n, big-endian, right-aligned
  std::uint8_t exponent[kRsaFieldSize];  // e, big-endian, right-aligned
};
static_assert(sizeof(RsaPublicKey) == 258);

inline std::uint32_t RsaKeyBits(const RsaPublicKey& key) {
  return static_cast<std::uint32_t>(key.bits[0]) | (static_cast<std::uint32_t>(key.bits[1]) << 8);
}
// k, the modulus length in bytes.
inline std::uint32_t RsaModulusBytes(const RsaPublicKey& key) { return (RsaKeyBits(key) + 7) / 8; }

enum class RsaStatus { Ok, DataError, LengthError };

// output (k bytes) = input^e mod n. DataError when the input is not below n;
// LengthError when the key's bits exceed 1024.
RsaStatus RsaPublicOperation(const std::uint8_t* input, std::uint32_t length, const RsaPublicKey& key,
                             std::uint8_t* output);

// Opens one block of at most k bytes: the payload (0 to k - 11 bytes) goes to
// payload, which must have room for k - 11 bytes.
RsaStatus OpenRsaBlock(const std::uint8_t* input, std::uint32_t length, const RsaPublicKey& key, std::uint8_t* payload,
                       std::uint32_t* payloadLength);

// Opens input as 128-byte blocks (the last one possibly shorter) and appends
// their payloads to output, which needs room for 117 bytes per block begun. 1 with
// *outputLength set; or 0 with *outputLength 0 and *result set to 28125 (input
// longer than allowed; nothing opened) or 28127 (a block does not open).
int OpenRsaBlocks(const std::uint8_t* input, std::uint32_t length, std::uint8_t* output, std::uint32_t* outputLength,
                  std::uint32_t allowed, const RsaPublicKey& key, ResultCode* result);

}  // namespace lbx
