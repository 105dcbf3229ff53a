// Run-time detection of the processor features that the ciphers, the CRC
// loop and the sound decoder can use.
#pragma once

namespace lbx {

// True when the processor has the AES instructions and SSE4.1. Asked of the
// processor once per process; later calls return the stored answer.
bool CpuHasAesNi();

// True when the processor has the carry-less multiply (PCLMULQDQ) and SSE4.1.
// Asked once per process like CpuHasAesNi.
bool CpuHasPclmul();

// True when the processor has SSE4.1 (the sound decoder's 32-bit vector
// products). Asked once per process like CpuHasAesNi.
bool CpuHasSse41();

}  // namespace lbx
