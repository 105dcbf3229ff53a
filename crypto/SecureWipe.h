// Overwrites secrets (keys, schedules, password copies) with zeros in a way the
// optimiser cannot drop: a plain memset right before a buffer dies is a dead
// store and is routinely removed.
#pragma once

#include <cstddef>
#include <cstring>

namespace lbx {

inline void SecureWipe(void* data, std::size_t length) {
  if (data == nullptr || length == 0) return;
  std::memset(data, 0, length);
  // The empty asm claims to read the memory behind data, so the zeros must
  // really be stored before it; it costs no instruction.
  __asm__ __volatile__("" : : "r"(data) : "memory");
}

}  // namespace lbx
