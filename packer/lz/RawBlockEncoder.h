// Raw blocks of the LZ method from the encoding side: bytes that do not
// compress as LZ (sound, sampled tables, packed data) sent through up to four
// adaptive delta channels and then range-coded under up to four interleaved
// byte models (the decoder is codecs/lz/RawBlockCoder.cpp).
//
//   1 bit 1 (raw), 1 bit sample kind, 3 bits initial delta mode, 2 bits delta
//   channels - 1, 2 bits model channels - 1, 15 bits byte count, the coded
//   bytes, then the last (count mod model channels) bytes as plain bytes.
//
// The layout is chosen per block by coding the block under a few candidate
// layouts and keeping the smallest; the header costs 24 bits.
#pragma once

#include <cstdint>
#include <vector>

#include "codecs/filters/DeltaState.h"
#include "packer/lz/LzBitWriter.h"
#include "packer/lz/RangeEncoder.h"

namespace lbx {

struct RawBlockLayout {
  std::uint32_t sampleKind = 0;     // 0: 8-bit samples; 1: 16-bit little-endian samples
  std::int32_t deltaMode = 0;       // initial delta choice: 0-4 (8-bit) or 0-2 (16-bit)
  std::uint32_t deltaChannels = 1;  // 1-4 interleaved 8-bit channels (sample kind 0)
  std::uint32_t modelChannels = 1;  // 1-4 byte models, byte k of each group with model k
};

class RawBlockEncoder {
 public:
  static constexpr std::uint32_t kMaxBytes = 32767;
  static constexpr std::uint32_t kHeaderBits = 24;
  static constexpr std::uint32_t kSampleBytes = 4096;

  RawBlockEncoder();

  // Bits of a whole raw block (header included) for count (1 to kMaxBytes)
  // bytes under the layout.
  std::uint64_t BlockBits(const std::uint8_t* data, std::uint32_t count, const RawBlockLayout& layout);

  // A quick estimate of the bits raw blocks would take for count bytes, from
  // the entropy of the bytes and of their differences; 0 for a handful of
  // bytes, whose exact price is cheap.
  static std::uint64_t EstimateBits(const std::uint8_t* data, std::uint32_t count);

  // The cheapest layout among those that `effort` (0 to 2) tries, judged on
  // the first few kilobytes, and the bits of the whole block under it.
  RawBlockLayout ChooseLayout(const std::uint8_t* data, std::uint32_t count, std::uint32_t effort,
                              std::uint64_t* bits);

  void Write(LzBitWriter& out, const std::uint8_t* data, std::uint32_t count, const RawBlockLayout& layout);

 private:
  // Residuals and range-coded bytes of the block into coded_ (the plain tail not included).
  void Code(const std::uint8_t* data, std::uint32_t count, const RawBlockLayout& layout);

  DeltaState deltas_[4];
  FrequencyModelEncoder models_[4];
  std::vector<std::uint8_t> residuals_;
  std::vector<std::uint8_t> coded_;
};

}  // namespace lbx
