// The two implementations behind AesDecrypt and AesEncrypt, exposed so that
// tests and benchmarks can run each one whatever the processor picks. Both
// take a valid schedule of the right direction and whole 16-byte blocks.
#pragma once

#include <cstddef>
#include <cstdint>

#include "crypto/Aes.h"

namespace lbx {

// Portable form: one 32-bit table lookup per byte and round.
void AesDecryptBlocksTable(std::uint8_t* data, std::size_t blockCount, const AesKeySchedule& schedule);
void AesEncryptBlocksTable(std::uint8_t* data, std::size_t blockCount, const AesKeySchedule& schedule);

// AES-NI form; only to be called when CpuHasAesNi() is true.
void AesDecryptBlocksAesNi(std::uint8_t* data, std::size_t blockCount, const AesKeySchedule& schedule);
void AesEncryptBlocksAesNi(std::uint8_t* data, std::size_t blockCount, const AesKeySchedule& schedule);

}  // namespace lbx
