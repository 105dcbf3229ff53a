// Entries and steps of method 7, and the small form of the step loop (the fast
// one is Method7FastSteps.cpp).
//
// Why it is quick enough for a stub: a literal is three model decodings (the
// is-match flag and two nibbles), a match one per decision plus any direct
// bits, and every model is a small table adapted in place, so nothing is
// allocated or cleared while decoding. Matches go through the window's
// CopyMatch, which copies runs that neither wrap nor reach the window end in
// one memcpy, memset or memmove. Output leaves only at the window end and at
// the entry end, in chunks as large as the window.
#include "codecs/method7/Method7Decoder.h"

#include "codecs/DamagedData.h"
#include "codecs/filters/FilterHeader.h"

namespace lbx {

std::uint64_t (Method7Decoder::*Method7Decoder::fastSteps_)(std::uint64_t) = nullptr;

ResultCode Method7Decoder::Setup(DecodeContext& context) {
  context_ = &context;
  output_.Attach(&context);
  coder_.Attach(context.bits, context.result);
  return models_.Setup(context.result, &coder_);
}

void Method7Decoder::DecodeFile(const DecodeRequest& request) {
  DecodeContext& context = *context_;
  UnpackRecord& record = *context.unpack;
  BitReader& bits = *context.bits;

  // A freshly created decoder never takes an entry as a continuation.
  const std::uint32_t solid = started_ != 0 ? request.solid : 0;
  if (output_.windowSize != request.dictionarySize &&
      output_.ResizeWindow(solid, request.dictionarySize) != kResultOk) {
    return;
  }
  started_ = 1;
  bits.Reset(context.result);

  if (solid == 0) {
    output_.writePos = 0;
    output_.flushedPos = 0;
    models_.Reset();
  }

  // The step state is per entry, also in a solid run; the last distance starts
  // at 1, so a repeated byte before any match repeats the previous byte.
  state_ = StepState{};
  state_.lastDistance = 1;
  emptyStepRun_ = 0;
  output_.filters.Clear();
  if (request.streamHeaderFlag != 0) ReadFilterHeader(bits, context.result, record, output_.filters);

  output_.StartProgress(record.unpackedSize);
  coder_.Init();

  std::uint64_t decoded = 0;
  if (fastSteps_ != nullptr) {
    decoded = (this->*fastSteps_)(record.unpackedSize);
  } else {
    std::uint64_t remaining = record.unpackedSize;
    while (remaining > 0 && *context.result == kResultOk) {
      output_.CheckProgress(decoded);
      std::uint32_t kind;
      const std::uint32_t length = DecodeStep(&kind);
      state_.prevKind = state_.lastKind;
      state_.lastKind = kind;
      state_.positionCounter += length;
      decoded += length;
      // A match may run past the entry's end (damaged data); the flush delivers
      // no more than the entry's size.
      remaining -= length < remaining ? length : remaining;
      // The only step that can copy nothing is the last repeat match before any
      // repeat match of the entry. A valid stream has no use for a run of them
      // (after two, the step context no longer changes), while damaged data can
      // repeat one for ever without consuming the entry.
      emptyStepRun_ = length == 0 ? emptyStepRun_ + 1 : 0;
      if (DamagedIf(context.result, emptyStepRun_ > kMaxEmptyStepRun)) break;
    }
  }

  // Also after an error: what was decoded reaches the output.
  output_.FlushWindow();
  output_.FinishProgress(decoded);
}

std::uint32_t Method7Decoder::DecodeStep(std::uint32_t* kind) {
  StepState& s = state_;
  const std::uint32_t lastKind = s.lastKind;

  if (models_.isMatch[16 * s.prevKind + 4 * lastKind + (s.positionCounter & 3)].DecodeSymbol() == 0) {
    ContextByteModel& literals = lastKind == kLiteral ? models_.literalsA : models_.literalsB;
    const std::uint32_t byte = literals.DecodeSymbol(s.contextByte);
    output_.PutByte(static_cast<std::uint8_t>(byte));
    s.contextByte = byte;
    *kind = kLiteral;
    return 1;
  }

  if (models_.isRepeat[4 * s.prevKind + lastKind].DecodeSymbol() == 0) {
    const std::uint32_t length = DecodeLength(models_.matchLength[lastKind], models_.matchLengthExtra[lastKind]);
    const std::uint32_t d = DecodeDistance(length);
    s.repDistances[3] = s.repDistances[2];
    s.repDistances[2] = s.repDistances[1];
    s.repDistances[1] = s.repDistances[0];
    s.repDistances[0] = d;
    Match(length, d + 1);
    *kind = kNewMatch;
    return length;
  }

  const std::uint32_t code = models_.repeatCode[lastKind].DecodeSymbol();
  if (code == kMethod7RepeatByteCode) {
    output_.PutByte(output_.ByteAt(s.lastDistance));
    s.contextByte = output_.ByteAt(s.lastDistance);
    *kind = kRepeatedByte;
    return 1;
  }
  *kind = kRepeatMatch;
  if (code == kMethod7LastRepeatCode) {
    Match(s.lastRepLength, s.lastRepDistance + 1);
    return s.lastRepLength;
  }
  const std::uint32_t length = DecodeLength(models_.repeatLength[lastKind], models_.repeatLengthExtra[lastKind]);
  const std::uint32_t d = s.repDistances[code];
  for (std::uint32_t i = code; i != 0; --i) s.repDistances[i] = s.repDistances[i - 1];
  s.repDistances[0] = d;
  s.lastRepLength = length;
  s.lastRepDistance = d;
  Match(length, d + 1);
  return length;
}

std::uint32_t Method7Decoder::DecodeLength(AdaptiveFrequencyModel& rows, AdaptiveFrequencyModel* extras) {
  const std::uint32_t row = rows.DecodeSymbol();
  std::uint32_t length = kLengthRowBase[row];
  if (row >= kFirstExtraRow) length += extras[row - kFirstExtraRow].DecodeSymbol();
  if (length == kLengthEscape) length += coder_.DecodeDirectBits(kLengthEscapeBits);
  return length;
}

std::uint32_t Method7Decoder::DecodeDistance(std::uint32_t length) {
  const std::uint32_t slot = models_.SlotModel(length).DecodeSymbol();
  const std::uint32_t n = kDistanceSlotTable.bits[slot];
  std::uint32_t extra;
  if (n < kDistanceLowBits) {
    extra = coder_.DecodeDirectBits(n);
  } else {
    extra = coder_.DecodeDirectBits(n - kDistanceLowBits) << kDistanceLowBits;
    extra += models_.distanceLowBits.DecodeSymbol();
  }
  return kDistanceSlotTable.base[slot] + extra;
}

void Method7Decoder::Match(std::uint32_t length, std::uint32_t distance) {
  // A distance beyond the window (only in damaged data: the slots reach 2^25)
  // wraps around it in CopyMatch, like every window access here.
  state_.lastDistance = distance;
  output_.CopyMatch(length, distance);
  // The byte that follows the copied source.
  state_.contextByte = output_.ByteAt(distance);
}

}  // namespace lbx
