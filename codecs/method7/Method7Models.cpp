// Parameters and set-up of the method-7 models.
#include "codecs/method7/Method7Models.h"

namespace lbx {

namespace {

constexpr std::uint32_t kBinaryIncrement = 8;
constexpr std::uint32_t kModelLimit = 1023;
constexpr std::uint32_t kLiteralLimit = 511;

}  // namespace

ResultCode Method7Models::Setup(ResultCode* result, RangeDecoder* coder) {
  // The literal models allocate, so they go first: a failure returns before any other model is
  // bound, and the set must not be decoded with.
  if (literalsA.Setup(result, coder, 1, kLiteralLimit) != kResultOk) return kResultNoMemory;
  if (literalsB.Setup(result, coder, 2, kLiteralLimit) != kResultOk) return kResultNoMemory;
  for (BinaryModel& model : isMatch) model.Setup(coder, result, kBinaryIncrement, kModelLimit);
  for (BinaryModel& model : isRepeat) model.Setup(coder, result, kBinaryIncrement, kModelLimit);

  // A cursor through the shared block: each bind hands out the next slice and moves past it.
  // Nothing here checks the end, so a model added or resized below must be counted in
  // Method7ModelUnits too.
  std::uint16_t* storage = modelUnits_;
  auto bind = [&](AdaptiveFrequencyModel& model, std::uint32_t symbols, std::uint32_t increment,
                  std::uint32_t limit) {
    model.Setup(result, coder, symbols, increment, limit, storage);
    storage += AdaptiveFrequencyModel::StorageUnits(symbols);
  };
  for (std::uint32_t kind = 0; kind < 4; ++kind) {
    bind(repeatCode[kind], kMethod7RepeatCodes, 4, kModelLimit);
    bind(matchLength[kind], kLengthRows, 8, kModelLimit);
    bind(repeatLength[kind], kLengthRows, 8, kModelLimit);
    for (std::uint32_t row = kFirstExtraRow; row < kLengthRows; ++row) {
      bind(matchLengthExtra[kind][row - kFirstExtraRow], kLengthRowSymbols[row], kLengthRowIncrement[row],
           kLengthExtraLimit);
      bind(repeatLengthExtra[kind][row - kFirstExtraRow], kLengthRowSymbols[row], kLengthRowIncrement[row],
           kLengthExtraLimit);
    }
    // Here the index is a length class, not a step kind: lengths 2, 3, 4 and 5 or more use models
    // 0 to 3. It shares the loop because there are four of each.
    bind(distanceSlot[kind], kDistanceSlots, 4, kModelLimit);
  }
  bind(distanceLowBits, 1u << kDistanceLowBits, 4, kModelLimit);
  return kResultOk;
}

// Needs a successful Setup. DecodeFile calls this for every non-solid entry, and a new decoder's
// first entry counts as one, so statistics never start unset.
void Method7Models::Reset() {
  literalsA.Reset();
  literalsB.Reset();
  for (BinaryModel& model : isMatch) model.Reset();
  for (BinaryModel& model : isRepeat) model.Reset();
  for (std::uint32_t kind = 0; kind < 4; ++kind) {
    repeatCode[kind].Reset();
    matchLength[kind].Reset();
    repeatLength[kind].Reset();
    for (std::uint32_t row = 0; row < kExtraRows; ++row) {
      matchLengthExtra[kind][row].Reset();
      repeatLengthExtra[kind][row].Reset();
    }
    distanceSlot[kind].Reset();
  }
  distanceLowBits.Reset();
}

}  // namespace lbx
