// Run-time detection of the processor features that the ciphers can use.
#pragma once

namespace lbx {

// True when the processor has the AES instructions and SSE4.1. Asked of the
// processor once per process; later calls return the stored answer.
bool CpuHasAesNi();

}  // namespace lbx
