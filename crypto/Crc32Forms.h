// The two implementations behind Crc32Update, exposed so that tests and
// benchmarks can run each one whatever the processor picks. Both follow the
// same contract as Crc32Update: raw register, a null data pointer returns 0, a
// length of 0 returns the register.
#pragma once

#include <cstdint>

namespace lbx {

// Portable form: one 256-entry table, one lookup per byte. Used on processors
// without the carry-less multiply and for short inputs.
std::uint32_t Crc32UpdatePortable(std::uint32_t crcRegister, const void* data, std::uint32_t length);

// Carry-less multiply form (PCLMULQDQ and SSE4.1) for long inputs; takes any
// length. Only to be called when CpuHasPclmul() is true.
std::uint32_t Crc32UpdateClmul(std::uint32_t crcRegister, const void* data, std::uint32_t length);

}  // namespace lbx
