// The raw blocks of the LZ method: data that does not compress as LZ (sound,
// tables, already packed bytes) sent as range-coded bytes under up to four
// interleaved byte models, then undone through up to four adaptive delta
// channels. The coder reads from the same bit reader as the code blocks; the
// next block header begins right after the last byte it took in.
//
// Why it is fast: the range-decoding loop keeps low, code, range and the bit
// position in registers instead of going through RangeDecoder and BitReader
// calls, divides the range by the model total through a table of exact
// reciprocals (the totals are 2048..4104, see RawByteModel), and finds each
// symbol with RawByteModel's branch-free search. The arithmetic is the range
// decoder's, step for step.
#pragma once

#include <cstdint>

#include "codecs/BitReader.h"
#include "codecs/filters/DeltaState.h"
#include "codecs/lz/RawByteModel.h"
#include "startup/ResultCode.h"

namespace lbx {

struct RawBlockHeader {
  std::uint32_t sampleKind;     // 0: 8-bit samples; 1: 16-bit little-endian samples of one channel
  std::int32_t deltaMode;       // initial delta distance choice, 0 to 7
  std::uint32_t deltaChannels;  // 1 to 4 interleaved 8-bit channels (sample kind 0)
  std::uint32_t modelChannels;  // 1 to 4: byte k of each group is coded with model k
  std::uint32_t byteCount;      // 0 to 32767
};

class RawBlockCoder {
 public:
  static constexpr std::uint32_t kModelCount = 4;

  ResultCode Setup(ResultCode* result, BitReader* bits);
  // Follows the decoder's current bit reader.
  void Attach(BitReader* bits);

  // Decodes header.byteCount bytes into destination; false (with the result
  // code set) when the stream turned out damaged or another failure stopped it.
  bool Decode(const RawBlockHeader& header, std::uint8_t* destination);

 private:
  static constexpr std::uint32_t kReciprocalCount = RawByteModel::kGreatestTotal - RawByteModel::kLeastTotal + 1;

  // The range-coded part: count bytes, byte i under model i % channels.
  // False when the stream turned out damaged.
  bool DecodeCoded(std::uint8_t* destination, std::uint32_t count, std::uint32_t channels);

  ResultCode* result_ = nullptr;
  BitReader* bits_ = nullptr;
  RawByteModel models_[kModelCount];
  std::uint64_t reciprocals_[kReciprocalCount];  // ReciprocalOf(kLeastTotal + i)
  DeltaState deltas_[kModelCount];
};

}  // namespace lbx
