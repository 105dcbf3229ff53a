// SHA-512 (FIPS 180-2): the default digest of archive signatures.
#pragma once

#include <cstdint>

namespace lbx {

struct Sha512Context {
  std::uint64_t state[8];     // H0..H7
  std::uint64_t bitCount[2];  // 128-bit message length in bits, low word first
  std::uint8_t buffer[128];   // partial block
};
static_assert(sizeof(Sha512Context) == 208);

constexpr std::uint32_t kSha512DigestSize = 64;

void Sha512Init(Sha512Context* context);
// A length of 0 does nothing.
void Sha512Update(Sha512Context* context, const void* data, std::uint32_t length);
// Pads, writes the 64-byte digest and wipes the context. A null digest pointer
// does nothing at all: the context is left as it was.
void Sha512Final(Sha512Context* context, std::uint8_t* digest);

}  // namespace lbx
