// CRC-32 of IEEE 802.3 (reflected polynomial 0xEDB88320) without the customary
// inversions: callers keep and compare the raw register.
#pragma once

#include <cstdint>

namespace lbx {

// Feeds length bytes of data into register and returns the new register.
// A null data pointer returns 0; a length of 0 returns the register unchanged.
std::uint32_t Crc32Update(std::uint32_t crcRegister, const void* data, std::uint32_t length);

}  // namespace lbx
