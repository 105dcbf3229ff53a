// Every adaptive model of method 7, in one set that the decoder reads with and
// the packer writes with, so that the two cannot drift apart:
//
//   literals A / B      256 nibble byte models each, by the context byte;
//                       A after a literal (increment 1), B after any other step (2)
//   isMatch             [16 * prevKind + 4 * lastKind + position % 4]
//   isRepeat            [4 * prevKind + lastKind]
//   repeatCode          [lastKind], 6 codes: 0-3 repeat distances, 4 one byte
//                       from the last distance, 5 the last repeat match again
//   match/repeatLength  [lastKind], 9 length rows, each row from 2 on with its
//                       extra model [lastKind][row - 2]
//   distanceSlot        [min(length, 5) - 2], 50 slots
//   distanceLowBits     the low 4 extra bits of slots with 4 or more
#pragma once

#include <cstdint>

#include "codecs/AdaptiveFrequencyModel.h"
#include "codecs/BinaryModel.h"
#include "codecs/ContextByteModel.h"
#include "codecs/RangeDecoder.h"
#include "codecs/method7/Method7Tables.h"
#include "startup/ResultCode.h"

namespace lbx {

inline constexpr std::uint32_t kMethod7RepeatCodes = 6;
inline constexpr std::uint32_t kMethod7RepeatByteCode = 4;  // one byte from the last distance
inline constexpr std::uint32_t kMethod7LastRepeatCode = 5;  // the last repeat match again

// Storage units of the multi-symbol models of the set below.
constexpr std::uint32_t Method7ModelUnits() {
  constexpr auto units = AdaptiveFrequencyModel::StorageUnits;
  std::uint32_t extras = 0;
  for (std::uint32_t row = kFirstExtraRow; row < kLengthRows; ++row) extras += units(kLengthRowSymbols[row]);
  return 4 * (units(kMethod7RepeatCodes) + 2 * units(kLengthRows) + 2 * extras + units(kDistanceSlots)) +
         units(1u << kDistanceLowBits);
}

class Method7Models {
 public:
  Method7Models() = default;
  Method7Models(const Method7Models&) = delete;
  Method7Models& operator=(const Method7Models&) = delete;

  // Allocates the literal models and binds every model to the decoder (the
  // packer passes none: it only encodes): kResultOk or kResultNoMemory.
  ResultCode Setup(ResultCode* result, RangeDecoder* coder);
  void Reset();

  // The distance-slot model that a match of this length uses.
  AdaptiveFrequencyModel& SlotModel(std::uint32_t length) { return distanceSlot[(length < 5 ? length : 5) - 2]; }

  ContextByteModel literalsA;  // after a literal
  ContextByteModel literalsB;  // after any other step
  BinaryModel isMatch[64];
  BinaryModel isRepeat[16];
  AdaptiveFrequencyModel repeatCode[4];
  AdaptiveFrequencyModel matchLength[4];
  AdaptiveFrequencyModel repeatLength[4];
  AdaptiveFrequencyModel matchLengthExtra[4][kExtraRows];
  AdaptiveFrequencyModel repeatLengthExtra[4][kExtraRows];
  AdaptiveFrequencyModel distanceSlot[4];
  AdaptiveFrequencyModel distanceLowBits;

 private:
  // The running sums of all the multi-symbol models above, in one block.
  static constexpr std::uint32_t kModelUnits = Method7ModelUnits();
  alignas(16) std::uint16_t modelUnits_[kModelUnits] = {};
};

}  // namespace lbx
