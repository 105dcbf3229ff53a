// Writing the decisions of each method-7 step.
#include "packer/method7/Method7StepCoder.h"

namespace lbx {

// Each step method codes its flags, then its symbols, counts the decision and updates state_ last,
// because the flags and models are picked by the kinds of the steps before it. BeginEntry must
// come before any step or Finish, since coder_ is empty until then. The step state restarts with
// each entry, while models_ and counts_ carry on.
ResultCode Method7StepCoder::Setup() {
  static ResultCode unused = kResultOk;  // the models report decoding errors only
  return models_.Setup(&unused, nullptr);
}

void Method7StepCoder::BeginEntry(std::vector<std::uint8_t>* out) {
  coder_.emplace(*out);
  state_ = Method7State{};
}

void Method7StepCoder::Finish() { coder_->Finish(); }

void Method7StepCoder::Flags(std::uint32_t match, std::uint32_t repeat) {
  const Method7State& s = state_;
  // The index packs both earlier kinds and the position modulo 4: prevKind 1, lastKind 2 and
  // position 5 give 16 + 8 + 1 = 25.
  models_.isMatch[16 * s.prevKind + 4 * s.lastKind + (s.position & 3)].EncodeSymbol(*coder_, match);
  // A literal has no second flag, so its repeat argument is ignored.
  if (match != 0) models_.isRepeat[4 * s.prevKind + s.lastKind].EncodeSymbol(*coder_, repeat);
}

void Method7StepCoder::Literal(const std::uint8_t* data, std::uint32_t pos) {
  Flags(0, 0);
  const std::uint32_t set = state_.lastKind == kM7Literal ? 0 : 1;
  (set == 0 ? models_.literalsA : models_.literalsB).EncodeSymbol(*coder_, state_.contextByte, data[pos]);
  ++counts_.literalSets[set];
  ++counts_.kinds[kM7Literal];
  state_.ApplyLiteral(data[pos]);
}

void Method7StepCoder::NewMatch(const std::uint8_t* data, std::uint32_t pos, std::uint32_t length,
                                std::uint32_t distance) {
  Flags(1, 0);
  const std::uint32_t kind = state_.lastKind;
  Length(models_.matchLength[kind], models_.matchLengthExtra[kind], length, counts_.matchRows);
  Distance(length, distance - 1);
  ++counts_.kinds[kM7NewMatch];
  state_.ApplyNewMatch(data, pos + length, length, distance);
}

void Method7StepCoder::Repeat(const std::uint8_t* data, std::uint32_t pos, std::uint32_t q, std::uint32_t length) {
  Flags(1, 1);
  const std::uint32_t kind = state_.lastKind;
  models_.repeatCode[kind].EncodeSymbol(*coder_, q);
  Length(models_.repeatLength[kind], models_.repeatLengthExtra[kind], length, counts_.repeatRows);
  ++counts_.repeatCodes[q];
  ++counts_.kinds[kM7RepeatMatch];
  state_.ApplyRepeat(data, pos + length, q, length);
}

void Method7StepCoder::LastRepeat(const std::uint8_t* data, std::uint32_t pos) {
  Flags(1, 1);
  models_.repeatCode[state_.lastKind].EncodeSymbol(*coder_, kMethod7LastRepeatCode);
  ++counts_.repeatCodes[kMethod7LastRepeatCode];
  ++counts_.kinds[kM7RepeatMatch];
  // The length is not coded: it comes from lastRepLength, which only Repeat changes, so a new
  // match in between leaves it usable.
  state_.ApplyLastRepeat(data, pos + state_.lastRepLength);
}

void Method7StepCoder::RepeatedByte(const std::uint8_t* data, std::uint32_t pos) {
  Flags(1, 1);
  models_.repeatCode[state_.lastKind].EncodeSymbol(*coder_, kMethod7RepeatByteCode);
  ++counts_.repeatCodes[kMethod7RepeatByteCode];
  ++counts_.kinds[kM7RepeatedByte];
  state_.ApplyRepeatedByte(data, pos + 1);
}

void Method7StepCoder::Length(AdaptiveFrequencyModel& rows, AdaptiveFrequencyModel* extras, std::uint32_t length,
                              std::uint64_t* rowCounts) {
  // The escape is the top of row 8 followed by 14 direct bits.
  const std::uint32_t coded = length < kLengthEscape ? length : kLengthEscape;
  // Rows are chosen from the capped length: 300 is coded as 257, which falls in row 8, and the
  // remaining 43 follows as direct bits.
  const std::uint32_t row = Method7LengthRow(coded);
  rows.EncodeSymbol(*coder_, row);
  if (row >= kFirstExtraRow) extras[row - kFirstExtraRow].EncodeSymbol(*coder_, coded - kLengthRowBase[row]);
  ++rowCounts[row];
  if (coded == kLengthEscape) {
    coder_->EncodeDirectBits(length - kLengthEscape, kLengthEscapeBits);
    ++counts_.escapes;
  }
}

void Method7StepCoder::Distance(std::uint32_t length, std::uint32_t d) {
  // For distance 117, d is 116 and the slot is 13, which starts at 96 and has 5 extra bits. The
  // remainder 20 goes out as one direct bit, 1, and the modelled low symbol 4.
  const std::uint32_t slot = Method7DistanceSlot(d);
  models_.SlotModel(length).EncodeSymbol(*coder_, slot);
  const std::uint32_t n = kDistanceSlotTable.bits[slot];
  const std::uint32_t extra = d - kDistanceSlotTable.base[slot];
  if (n < kDistanceLowBits) {
    coder_->EncodeDirectBits(extra, n);
  } else {
    coder_->EncodeDirectBits(extra >> kDistanceLowBits, n - kDistanceLowBits);
    models_.distanceLowBits.EncodeSymbol(*coder_, extra & ((1u << kDistanceLowBits) - 1));
  }
}

}  // namespace lbx
