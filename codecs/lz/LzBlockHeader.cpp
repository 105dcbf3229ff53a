// Block headers of the LZ method: the block kind, then for a code block its
// symbol count, modes and code tables, for a raw block its sample layout.
//
//   1 bit   kind: 1 raw, 0 code
//   code:   15 bits symbol count, 1 bit extended distances [4 bits width w,
//           16 w-bit low-bits lengths], 1 bit two-table mode, then the tables
//   raw:    1 bit sample kind, 3 bits delta mode, 2 bits delta channels - 1,
//           2 bits model channels - 1, 15 bits byte count
#include "codecs/DamagedData.h"
#include "codecs/lz/LzDecoder.h"

namespace lbx {

LzDecoder::BlockKind LzDecoder::ReadBlockHeader(RawBlockHeader* raw) {
  BitReader& bits = *context_->bits;
  if (bits.ReadFlag() != 0) {
    raw->sampleKind = bits.ReadFlag();
    raw->deltaMode = static_cast<std::int32_t>(bits.ReadBits(3));
    raw->deltaChannels = bits.ReadBits(2) + 1;
    raw->modelChannels = bits.ReadBits(2) + 1;
    raw->byteCount = bits.ReadBits(15);
    return BlockKind::kRaw;
  }
  blockSymbolsLeft_ = bits.ReadBits(15);
  return ReadCodeTables() ? BlockKind::kCode : BlockKind::kFailed;
}

bool LzDecoder::ReadCodeTables() {
  BitReader& bits = *context_->bits;
  ResultCode* result = context_->result;

  extendedDistances_ = bits.ReadFlag() != 0;
  if (extendedDistances_) {
    std::uint32_t width = bits.ReadBits(4);
    // Sixteen lengths of 0 bits would all be 0: no code at all.
    if (DamagedIf(result, width == 0)) return false;
    if (DamagedIf(result, !lowBits_.ReadLengthsFixed(bits, width))) return false;
  }

  twoTables_ = bits.ReadFlag() != 0;
  if (twoTables_) {
    switchSymbol_ = bits.ReadBits(9);
    if (DamagedIf(result, !preCode_.ReadLengthsFixed(bits, 4))) return false;
    if (DamagedIf(result, !mainA_.ReadLengthsPreCoded(bits, preCode_))) return false;
    if (DamagedIf(result, !mainB_.ReadLengthsPreCoded(bits, preCode_))) return false;
    if (DamagedIf(result, !lengths_.ReadLengthsDelta(bits))) return false;
    return !DamagedIf(result, !distances_.ReadLengthsDelta(bits));
  }

  if (bits.ReadFlag() == 0) {
    if (DamagedIf(result, !preCode_.ReadLengthsFixed(bits, 4))) return false;
    if (DamagedIf(result, !mainA_.ReadLengthsPreCoded(bits, preCode_))) return false;
    if (DamagedIf(result, !lengths_.ReadLengthsPreCoded(bits, preCode_))) return false;
    return !DamagedIf(result, !distances_.ReadLengthsPreCoded(bits, preCode_));
  }
  if (DamagedIf(result, !mainA_.ReadLengthsDelta(bits))) return false;
  if (DamagedIf(result, !lengths_.ReadLengthsDelta(bits))) return false;
  return !DamagedIf(result, !distances_.ReadLengthsDelta(bits));
}

}  // namespace lbx
