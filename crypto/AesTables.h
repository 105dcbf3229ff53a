// AES lookup tables, computed from GF(2^8) arithmetic at the first key
// expansion rather than stored, which keeps them out of the program file.
#pragma once

#include <cstdint>

namespace lbx {

struct AesTables {
  std::uint8_t sbox[256];
  std::uint8_t inverseSbox[256];
  std::uint8_t roundConstants[10];
  // One round of the cipher per input byte: S-box then MixColumns, for the
  // byte in row 0..3 (the tables are the same column rotated by 8 bits each).
  std::uint32_t encipher[4][256];
  // The same for the inverse cipher: inverse S-box then InvMixColumns.
  std::uint32_t decipher[4][256];
};

// The tables, computed on the first call (thread-safe) and constant after.
const AesTables& GetAesTables();

}  // namespace lbx
