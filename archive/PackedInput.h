// The only way decoders read an entry's packed bytes: ReadPacked stops at the
// entry's packed end, moves on into the next volume when the entry continues
// there, and deciphers what it delivers when the entry is encrypted. One
// PackedInput exists per extraction or test pass; it owns the pass's bit
// reader and the current entry's AES key schedule.
#pragma once

#include <cstdint>

#include "codecs/BitReader.h"
#include "codecs/PackedSource.h"
#include "crypto/Aes.h"

namespace lbx {

class ArchiveExtractor;

class PackedInput final : public PackedSource {
 public:
  explicit PackedInput(ArchiveExtractor& extractor);
  PackedInput(const PackedInput&) = delete;
  PackedInput& operator=(const PackedInput&) = delete;
  // Wipes the key schedule.
  ~PackedInput();

  // Up to count bytes of the entry's packed stream, in stream order across
  // volumes: the number delivered (fewer only at the end of the entry's data),
  // or -1 when a needed volume cannot be opened. Deciphering runs in 16-byte
  // blocks from destination on, so callers ask for multiples of 16 bytes.
  std::int64_t ReadPacked(void* destination, std::uint32_t count) override;

  BitReader& Bits() { return bits_; }
  AesKeySchedule& Key() { return key_; }

 private:
  ArchiveExtractor& extractor_;
  BitReader bits_;
  AesKeySchedule key_{};
};

}  // namespace lbx
