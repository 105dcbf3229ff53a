// Run-time detection of the processor features that the ciphers and the CRC
// loop can use.
#pragma once

namespace lbx {

// True when the processor has the AES instructions and SSE4.1. Asked of the
// processor once per process; later calls return the stored answer.
bool CpuHasAesNi();

// True when the processor has the carry-less multiply (PCLMULQDQ) and SSE4.1.
// Asked once per process like CpuHasAesNi.
bool CpuHasPclmul();

}  // namespace lbx
