// The fast form of the method-7 step loop (see Method7Decoder.h): the steps of
// an entry in one loop, with every model decoding inlined and the coder, the
// window position and the step state in locals.
//
// Why it is fast: DecodeStep decodes through the models' own DecodeSymbol,
// which keeps low, code and range in the RangeDecoder and takes its bytes
// through the BitReader's fields; every byte stored into the window may alias
// them, so each symbol loads and stores them again, on the critical path from
// one symbol to the next. Here they live in a LocalRangeDecoder (registers),
// the normalisation has no branch on the data, the multi-symbol models search
// and update without data-dependent loop exits, and matches copy in whole
// 16-byte pieces (MatchCopy.h) instead of calling memcpy. The results are
// DecodeStep's, bit for bit, damaged data included (the same DamagedIf
// checks at the same places).
#include "codecs/DamagedData.h"
#include "codecs/LocalRangeDecoder.h"
#include "codecs/MatchCopy.h"
#include "codecs/method7/Method7Decoder.h"

namespace lbx {

namespace {

// The storage of a model of this many symbols: the multi-symbol models whose
// size the loop knows search and update in loops of fixed length.
constexpr std::uint32_t Units(std::uint32_t symbols) { return AdaptiveFrequencyModel::StorageUnits(symbols); }

}  // namespace

void Method7Decoder::UseFastSteps(bool use) { fastSteps_ = use ? &Method7Decoder::DecodeStepsFast : nullptr; }

std::uint64_t Method7Decoder::DecodeStepsFast(std::uint64_t size) {
  ResultCode* const result = context_->result;
  WindowOutput& out = output_;
  Method7Models& m = models_;
  LocalRangeDecoder rc(coder_);

  std::uint8_t* const window = out.window;
  const std::uint32_t windowSize = out.windowSize;
  const std::uint32_t mask = windowSize - 1;
  std::uint32_t pos = out.writePos;
  // Bytes from max(pos, writtenEnd) on are still the allocation's zeros (a
  // match copy puts its slop back as it was).
  std::uint32_t writtenEnd = out.writtenEnd > pos ? out.writtenEnd : pos;

  StepState s = state_;
  std::uint32_t kinds = 4 * s.prevKind + s.lastKind;  // the kinds of the last two steps
  std::uint64_t remaining = size;
  std::uint64_t decoded = 0;
  std::uint64_t nextReport = out.NextProgressAt();
  std::uint32_t emptyStepRun = 0;

  // A match: in whole pieces where neither the copy nor its slop reaches the
  // window end, else through the window's own CopyMatch (which flushes).
  const auto copy = [&](std::uint32_t length, std::uint32_t distance) __attribute__((always_inline)) {
    s.lastDistance = distance;
    // The distance as it lands in the ring (1 to windowSize): a distance
    // beyond the window (damaged data) wraps around it, as in CopyMatch.
    const std::uint32_t ringDistance = ((distance - 1) & mask) + 1;
    if (length != 0 && length + kMatchCopySlop <= windowSize - pos) [[likely]] {
      if (ringDistance <= pos) [[likely]] {
        CopyMatchWithSlop(window + pos, ringDistance, length, pos + length >= writtenEnd);
        pos += length;
        s.contextByte = window[(pos - distance) & mask];
        return;
      }
      // The source starts behind the window start, at the window end, ahead
      // of the match in memory.
      const std::uint32_t source = pos + windowSize - ringDistance;
      if (source >= pos + 16 && length + kMatchCopySlop <= windowSize - source) {
        CopyAheadWithSlop(window + pos, window + source, length, pos + length >= writtenEnd);
        pos += length;
        s.contextByte = window[(pos - distance) & mask];
        return;
      }
    }
    out.writePos = pos;
    out.CopyMatch(length, distance);
    pos = out.writePos;
    if (out.writtenEnd > writtenEnd) writtenEnd = out.writtenEnd;
    // The byte that follows the copied source.
    s.contextByte = window[(pos - distance) & mask];
  };
  // Each model family is decoded at one place in the loop (every place is a
  // copy of the inlined decoding), so the two length sets and the three kinds
  // of match share their code: a new match goes through the repeat-code path
  // as code 6.
  constexpr std::uint32_t kNewMatchCode = kMethod7RepeatCodes;
  while (remaining > 0 && *result == kResultOk) {
    if (decoded >= nextReport) [[unlikely]] {
      out.CheckProgress(decoded);
      nextReport = out.NextProgressAt();
    }
    const std::uint32_t lastKind = kinds & 3;
    std::uint32_t kind;
    std::uint32_t stepLength = 1;
    if (m.isMatch[4 * kinds + (s.positionCounter & 3)].DecodeWith(rc) == 0) {
      ContextByteModel& literals = lastKind == kLiteral ? m.literalsA : m.literalsB;
      const std::uint32_t byte = literals.Model(s.contextByte).DecodeWith(rc);
      window[pos] = static_cast<std::uint8_t>(byte);
      s.contextByte = byte;
      kind = kLiteral;
    } else {
      const std::uint32_t code = m.isRepeat[kinds].DecodeWith(rc) != 0
                                     ? m.repeatCode[lastKind].DecodeWith<Units(kMethod7RepeatCodes)>(rc)
                                     : kNewMatchCode;
      if (code == kMethod7RepeatByteCode) {
        // One byte from the last distance; the context is the byte after it.
        window[pos] = window[(pos - s.lastDistance) & mask];
        s.contextByte = window[(pos + 1 - s.lastDistance) & mask];
        kind = kRepeatedByte;
      } else {
        std::uint32_t d;
        if (code == kMethod7LastRepeatCode) {
          stepLength = s.lastRepLength;
          d = s.lastRepDistance;
          kind = kRepeatMatch;
        } else {
          const bool isNew = code == kNewMatchCode;
          AdaptiveFrequencyModel& rows = (isNew ? m.matchLength : m.repeatLength)[lastKind];
          const std::uint32_t row = rows.DecodeWith<Units(kLengthRows)>(rc);
          stepLength = kLengthRowBase[row];
          if (row >= kFirstExtraRow) {
            AdaptiveFrequencyModel* const extras = (isNew ? m.matchLengthExtra : m.repeatLengthExtra)[lastKind];
            stepLength += extras[row - kFirstExtraRow].DecodeWith(rc);
          }
          if (stepLength == kLengthEscape) [[unlikely]] stepLength += rc.DecodeDirectBits(kLengthEscapeBits);
          if (isNew) {
            const std::uint32_t slot = m.SlotModel(stepLength).DecodeWith<Units(kDistanceSlots)>(rc);
            // Up to 3 extra bits direct; more: the high ones direct, the low
            // 4 from their model.
            const std::uint32_t n = kDistanceSlotTable.bits[slot];
            const bool split = n >= kDistanceLowBits;
            std::uint32_t extra = rc.DecodeDirectBits(split ? n - kDistanceLowBits : n);
            if (split) {
              extra = (extra << kDistanceLowBits) + m.distanceLowBits.DecodeWith<Units(1u << kDistanceLowBits)>(rc);
            }
            d = kDistanceSlotTable.base[slot] + extra;
            s.repDistances[3] = s.repDistances[2];
            s.repDistances[2] = s.repDistances[1];
            s.repDistances[1] = s.repDistances[0];
            kind = kNewMatch;
          } else {
            // Repeat distance `code` moves to the front.
            d = s.repDistances[code];
            if (code >= 3) s.repDistances[3] = s.repDistances[2];
            if (code >= 2) s.repDistances[2] = s.repDistances[1];
            if (code >= 1) s.repDistances[1] = s.repDistances[0];
            s.lastRepLength = stepLength;
            s.lastRepDistance = d;
            kind = kRepeatMatch;
          }
          s.repDistances[0] = d;
        }
        copy(stepLength, d + 1);
      }
    }
    if (kind == kLiteral || kind == kRepeatedByte) {
      if (++pos == windowSize) [[unlikely]] {
        // The window end: flush, then wrap.
        out.writePos = pos;
        out.FlushWindow();
        pos = 0;
        writtenEnd = windowSize;
      }
    }
    kinds = ((kinds << 2) | kind) & 15;
    s.positionCounter += stepLength;
    decoded += stepLength;
    // A match may run past the entry's end (damaged data); the flush delivers
    // no more than the entry's size.
    remaining -= stepLength < remaining ? stepLength : remaining;
    // The only step that can copy nothing is the last repeat match before any
    // repeat match of the entry. A valid stream has no use for a run of them
    // (after two, the step context no longer changes), while damaged data can
    // repeat one for ever without consuming the entry.
    emptyStepRun = stepLength == 0 ? emptyStepRun + 1 : 0;
    if (DamagedIf(result, emptyStepRun > kMaxEmptyStepRun)) break;
  }

  s.prevKind = kinds >> 2;
  s.lastKind = kinds & 3;
  state_ = s;
  out.writePos = pos;
  out.writtenEnd = writtenEnd;
  rc.Store();
  return decoded;
}

}  // namespace lbx
