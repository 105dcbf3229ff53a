// What each method-7 decision costs now, in 1/64 bit, read from the models'
// current frequencies: a symbol of frequency f in a model of total t costs
// log2(t / f). The length and distance-slot prices, which the parser asks for
// most, are tabled by Refresh (called whenever the models have moved on: at the
// start of every parsed segment); the rest are read from the models directly.
#pragma once

#include <cstdint>

#include "codecs/method7/Method7Models.h"
#include "packer/method7/Method7StepCoder.h"

namespace lbx {

inline constexpr std::uint32_t kM7PriceShift = 6;
inline constexpr std::uint32_t kM7Bit = 1u << kM7PriceShift;  // one bit

class Method7Prices {
 public:
  // The largest total of any model (limit plus increment) is far below this.
  static constexpr std::uint32_t kLogTableSize = 2048;

  Method7Prices();

  void Refresh(const Method7Models& models);

  std::uint32_t Symbol(std::uint32_t frequency, std::uint32_t total) const { return log_[total] - log_[frequency]; }
  std::uint32_t Of(const AdaptiveFrequencyModel& model, std::uint32_t symbol) const {
    return Symbol(model.Frequency(symbol), model.Total());
  }
  std::uint32_t Bit(const BinaryModel& model, std::uint32_t bit) const {
    return Symbol(bit == 0 ? model.Count0() : model.Count1(), model.Total());
  }
  std::uint32_t Literal(const Method7Models& models, const Method7State& s, std::uint8_t byte) const {
    const NibbleByteModel& m = (s.lastKind == kM7Literal ? models.literalsA : models.literalsB).Model(s.contextByte);
    const std::uint32_t high = byte >> 4;
    return Symbol(m.Frequency(0, high), m.Total(0)) + Symbol(m.Frequency(1 + high, byte & 15), m.Total(1 + high));
  }

  // Set 0: new matches, 1: repeat matches; length 2 to 16640.
  std::uint32_t Length(std::uint32_t set, std::uint32_t kind, std::uint32_t length) const {
    return length < kLengthEscape ? length_[set][kind][length] : escape_[set][kind];
  }
  // distance 1 to 2^25 for a match of this length.
  std::uint32_t Distance(std::uint32_t length, std::uint32_t distance) const {
    const std::uint32_t d = distance - 1;
    const std::uint32_t slot = Method7DistanceSlot(d);
    const std::uint32_t n = kDistanceSlotTable.bits[slot];
    const std::uint32_t price = slot_[(length < 5 ? length : 5) - 2][slot];
    if (n < kDistanceLowBits) return price + n * kM7Bit;
    return price + (n - kDistanceLowBits) * kM7Bit + low_[(d - kDistanceSlotTable.base[slot]) & 15];
  }

 private:
  std::uint32_t log_[kLogTableSize];
  std::uint32_t length_[2][4][kLengthEscape];
  std::uint32_t escape_[2][4];
  std::uint32_t slot_[4][kDistanceSlots];
  std::uint32_t low_[16];
};

}  // namespace lbx
