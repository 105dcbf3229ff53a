// Where decoders get an entry's packed bytes from. The archive's packed input
// implements it: it stops at the entry's packed end, moves on to the next volume
// and deciphers what it reads, so a decoder never sees any of that.
#pragma once

#include <cstdint>

namespace lbx {

class PackedSource {
 public:
  // Delivers up to count bytes in stream order (fewer only at the end of the
  // entry's data) and returns how many; -1 when a needed volume cannot be opened.
  // Callers ask for multiples of 16 bytes so that deciphering stays block-aligned.
  virtual std::int64_t ReadPacked(void* destination, std::uint32_t count) = 0;

 protected:
  ~PackedSource() = default;
};

}  // namespace lbx
