// MD5 (RFC 1321): password-to-key digest for Blowfish and AES-128, and one of
// the three digests a signature may be made over.
#pragma once

#include <cstdint>

namespace lbx {

struct Md5Context {
  std::uint32_t state[4];     // A, B, C, D
  std::uint32_t bitCount[2];  // message length in bits, low word first
  std::uint8_t buffer[64];    // partial block
};
static_assert(sizeof(Md5Context) == 88);

constexpr std::uint32_t kMd5DigestSize = 16;

// Longest password prefix that Md5Of digests; longer input is cut here, which
// stored AES-128 keys depend on.
constexpr std::uint32_t kMd5OfLimit = 276;

void Md5Init(Md5Context* context);
void Md5Update(Md5Context* context, const void* data, std::uint32_t length);
// Pads, writes the 16-byte digest and wipes the context with zeros.
void Md5Final(Md5Context* context, std::uint8_t* digest);

// One-shot digest of the first min(length, 276) bytes of data. A null data
// pointer digests the empty message.
void Md5Of(const void* data, std::uint32_t length, std::uint8_t* digest);

}  // namespace lbx
