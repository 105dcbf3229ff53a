// Per-entry decoding state, reset by the dispatcher for every entry and shared
// with the packed input, the decoders and the progress report.
#pragma once

#include <cstdint>

namespace lbx {

// Output filter flags of unpackFlags, read from the stream's filter header.
inline constexpr std::uint32_t kUnpackE8Transform = 2;
inline constexpr std::uint32_t kUnpackChannelFilter = 4;
inline constexpr std::uint32_t kUnpackImageFilter = 8;

struct UnpackRecord {
  std::uint32_t crcRegister;      // raw CRC-32 of the output so far; 0xFFFFFFFF at the start
  std::uint32_t lastChunkSize;    // bytes produced since the previous progress report
  std::uint64_t producedBytes;    // bytes produced so far (numerator of the percentage)
  std::uint64_t unpackedSize;     // the entry's unpacked size
  std::int64_t packedRemaining;   // packed bytes not yet read; decremented by ReadPacked
  std::uint64_t outputRemaining;  // bytes the window flush may still deliver
  std::uint32_t unpackFlags;      // kUnpack... flags of the filter header
  std::uint32_t callPosition;     // output bytes already through the E8 transform
  std::uint32_t callFileSize;     // low 32 bits of unpackedSize, used by the E8 transform
};

}  // namespace lbx
