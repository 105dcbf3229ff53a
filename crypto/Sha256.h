// SHA-256 (FIPS 180-2): key digest for AES-256 and one of the signature digests.
#pragma once

#include <cstdint>

namespace lbx {

struct Sha256Context {
  std::uint32_t state[8];   // H0..H7
  std::uint64_t bitCount;   // message length in bits
  std::uint8_t buffer[64];  // partial block
};
static_assert(sizeof(Sha256Context) == 104);

constexpr std::uint32_t kSha256DigestSize = 32;

void Sha256Init(Sha256Context* context);
// A length of 0 does nothing.
void Sha256Update(Sha256Context* context, const void* data, std::uint32_t length);
// Pads, writes the 32-byte digest and wipes the context. A null digest pointer
// does nothing at all: the context is left as it was.
void Sha256Final(Sha256Context* context, std::uint8_t* digest);

// One-shot digest. Returns 0 and writes nothing when digest or data is null or
// length is 0, else 1. The AES-256 key of an empty password relies on this:
// the caller's zeroed key buffer stays all zero.
int Sha256Of(std::uint8_t* digest, const void* data, std::uint32_t length);

}  // namespace lbx
