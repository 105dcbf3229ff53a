// Entries, symbols and matches of the LZ method.
//
// Why it is quick: most symbols go through the fast loop (LzFastLoop.cpp),
// which keeps the bit position and the write position in registers; this file
// holds the entry loop, the raw blocks and the one-symbol step that covers the
// edges the fast loop leaves out (near the window end, the bit reader's refill
// point, right after a progress report). Every main symbol is one lookup in a
// table on the bit reader's look-ahead, extra-bit fields come from the same
// look-ahead (a field of 0 bits costs nothing, so the tables need no branches),
// literals and matches go straight into the window, and output leaves only at
// the window end and at the entry end, in chunks as large as the window.
#include "codecs/lz/LzDecoder.h"

#include "codecs/DamagedData.h"
#include "codecs/filters/FilterHeader.h"

namespace lbx {

ResultCode LzDecoder::Setup(DecodeContext& context) {
  context_ = &context;
  output_.Attach(&context);
  if (raw_.Setup(context.result, context.bits) != kResultOk) return kResultNoMemory;
  const struct {
    PrefixTable* table;
    std::uint32_t symbols;
    std::uint32_t bitWidth;
  } tables[] = {{&preCode_, kPreCodeSymbols, 7},   {&mainA_, kMainSymbols, 15},
                {&mainB_, kMainSymbols, 15},       {&lengths_, kLengthSymbols, 15},
                {&distances_, kDistanceSymbols, 15}, {&lowBits_, kLowBitsSymbols, 15}};
  for (const auto& t : tables) {
    if (t.table->Create(t.symbols, t.bitWidth) != kResultOk) return kResultNoMemory;
  }
  return kResultOk;
}

void LzDecoder::DecodeFile(const DecodeRequest& request) {
  DecodeContext& context = *context_;
  UnpackRecord& record = *context.unpack;
  BitReader& bits = *context.bits;
  raw_.Attach(&bits);

  const std::uint32_t solid = started_ != 0 ? request.solid : 0;
  started_ = 1;
  bits.Reset(context.result);
  blockSymbolsLeft_ = 0;

  if (output_.windowSize != request.dictionarySize &&
      output_.ResizeWindow(solid, request.dictionarySize) != kResultOk) {
    return;
  }
  slots_ = &SelectDistanceSlots(output_.windowSize);
  if (solid == 0) {
    output_.writePos = 0;
    output_.flushedPos = 0;
  }

  for (std::uint32_t& distance : repDistances_) distance = 0;
  lastRepLength_ = 0;
  lastRepDistance_ = 0;
  output_.filters.Clear();
  if (request.streamHeaderFlag != 0) ReadFilterHeader(bits, context.result, record, output_.filters);

  remaining_ = record.unpackedSize;
  decoded_ = 0;
  lastDistance_ = 0;
  output_.StartProgress(record.unpackedSize);

  while (remaining_ > 0) {
    if (*context.result != kResultOk) break;
    output_.CheckProgress(decoded_);
    if (blockSymbolsLeft_ == 0) {
      RawBlockHeader raw;
      BlockKind kind = ReadBlockHeader(&raw);
      if (kind == BlockKind::kRaw && DecodeRawBlock(raw)) continue;
      if (kind != BlockKind::kCode) {
        // A failed header or raw block ends the entry as damaged data, also
        // when a failure of the packed input came first.
        MarkDamaged(context.result);
        break;
      }
      previousSymbol_ = switchSymbol_;
    }
    const FastResult fast = DecodeFast(bits);
    if (fast == FastResult::kDamaged) break;
    if (fast == FastResult::kNone && !DecodeSymbol(bits)) break;
  }

  // Damaged data is not flushed; a cancel or a write error still delivers what
  // was decoded.
  if (*context.result != kResultInvalidData) output_.FlushWindow();
  output_.FinishProgress(decoded_);
}

bool LzDecoder::DecodeRawBlock(const RawBlockHeader& raw) {
  ResultCode* result = context_->result;
  // Raw bytes go straight into the window without wrapping. An empty block is
  // sound (it still resets the models and starts the range decoder); a run of
  // them ends where the packed data end, as the bit reader sees to.
  if (DamagedIf(result, raw.byteCount > output_.windowSize - output_.writePos)) return false;
  // A block that fails half way has still written some of its bytes.
  const std::uint32_t blockEnd = output_.writePos + raw.byteCount;
  if (blockEnd > output_.writtenEnd) output_.writtenEnd = blockEnd;
  if (!raw_.Decode(raw, output_.window + output_.writePos)) return false;
  output_.writePos += raw.byteCount;
  decoded_ += raw.byteCount;
  // A block may run past the entry's end (damaged data); the flush delivers
  // no more than the entry's size.
  remaining_ -= raw.byteCount < remaining_ ? raw.byteCount : remaining_;
  if (output_.writePos >= output_.windowSize) output_.FlushWindow();
  output_.writePos &= output_.windowSize - 1;
  return true;
}

bool LzDecoder::DecodeSymbol(BitReader& bits) {
  const PrefixTable& table = (!twoTables_ || previousSymbol_ <= switchSymbol_) ? mainA_ : mainB_;
  const std::uint32_t symbol = table.ReadSymbol(bits);
  previousSymbol_ = symbol;
  --blockSymbolsLeft_;

  if (symbol < 256) {
    output_.PutByte(static_cast<std::uint8_t>(symbol));
    ++decoded_;
    --remaining_;
    return true;
  }
  if (symbol == kLzLastRepeatMatch) return Match(lastRepLength_, lastRepDistance_);
  if (symbol == kLzLastDistanceByte) {
    if (DamagedIf(context_->result, lastDistance_ == 0)) return false;
    output_.PutByte(output_.ByteAt(lastDistance_));
    ++decoded_;
    --remaining_;
    return true;
  }
  if (symbol < kLzFirstShort2) {
    lastRepDistance_ = repDistances_[symbol - kLzFirstRepeat];
    const std::uint32_t t = lengths_.ReadSymbol(bits);
    std::uint32_t length;
    if (t == kLzRepeatEscape) {
      length = bits.ReadBits(kLzEscapeLengthBits) + kLzEscapeLengthBase;
    } else {
      length = kLengthBase[t] + bits.ReadBits(kLengthBits[t]) + 2 + (lastRepDistance_ > 32767 ? 1 : 0);
    }
    lastRepLength_ = length;
    return Match(length, lastRepDistance_);
  }
  if (symbol < kLzFirstShort3) {
    const std::uint32_t i = symbol - kLzFirstShort2;
    return Match(2, kShort2Base[i] + bits.ReadBits(kShort2Bits[i]) + 1);
  }
  if (symbol < kLzFirstLong) {
    const std::uint32_t i = symbol - kLzFirstShort3;
    return Match(3, kShort3Base[i] + bits.ReadBits(kShort3Bits[i]) + 1);
  }
  std::uint32_t length;
  if (symbol == kLzLongEscape) {
    length = bits.ReadBits(kLzEscapeLengthBits) + kLzEscapeLengthBase;
  } else {
    const std::uint32_t i = symbol - kLzFirstLong;
    length = kLengthBase[i] + bits.ReadBits(kLengthBits[i]) + 4;
  }
  std::uint32_t distance;
  if (!ReadDistance(bits, &distance)) return false;
  return Match(length, distance);
}

bool LzDecoder::ReadDistance(BitReader& bits, std::uint32_t* distance) {
  const std::uint32_t slot = distances_.ReadSymbol(bits);
  if (DamagedIf(context_->result, slot >= slots_->slotCount)) return false;
  const std::uint32_t extraBits = slots_->extraBits[slot];
  std::uint32_t extra;
  if (extendedDistances_ && extraBits >= 4) {
    extra = bits.ReadBits(extraBits - 4) << 4;
    extra += lowBits_.ReadSymbol(bits);
  } else {
    extra = bits.ReadBits(extraBits);
  }
  *distance = slots_->base[slot] + extra + 1;
  return true;
}

bool LzDecoder::Match(std::uint32_t length, std::uint32_t distance) {
  // Distance 0 is a match before any match (symbols 256 and 257, or an unset
  // repeat distance); a match past the entry's end would write beyond it.
  if (DamagedIf(context_->result, distance == 0 || length > remaining_)) return false;
  lastDistance_ = distance;
  repDistances_[3] = repDistances_[2];
  repDistances_[2] = repDistances_[1];
  repDistances_[1] = repDistances_[0];
  repDistances_[0] = distance;
  output_.CopyMatch(length, distance);
  decoded_ += length;
  remaining_ -= length;
  return true;
}

}  // namespace lbx
