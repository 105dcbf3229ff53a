// The encoder's view of the LZ alphabet: how a literal or a match becomes a
// main symbol with its extra fields, a length-table symbol and a distance slot
// (the constant tables are the decoder's, codecs/lz/LzTables.h).
//
//   0-255    literal             256  last repeat match again
//   257      byte at last distance 258-261 repeat distance 0-3 + length symbol
//   262-269  length 2, distance 1-256     270-285 length 3, distance 1-32768
//   286-309  length 4-259 + distance slot  310    length 257-16640 + slot
#pragma once

#include <algorithm>
#include <cstdint>

#include "codecs/lz/LzTables.h"

namespace lbx {

inline constexpr std::uint32_t kLzMainSymbols = 311;
inline constexpr std::uint32_t kLzLengthSymbols = 25;
inline constexpr std::uint32_t kLzDistanceSymbols = 54;
inline constexpr std::uint32_t kLzDistanceSymbolsMax = 54;
inline constexpr std::uint32_t kLzLowBitsSymbols = 16;
inline constexpr std::uint32_t kLzCodeLimit = 15;  // the decoder's main, length, distance and low-bits tables
inline constexpr std::uint32_t kLzMinMatch = 2;
inline constexpr std::uint32_t kLzMaxMatch = kLzEscapeLengthBase + (1u << kLzEscapeLengthBits) - 1;  // 16640
inline constexpr std::uint32_t kLzShort2MaxDistance = 256;
inline constexpr std::uint32_t kLzShort3MaxDistance = 32768;
inline constexpr std::uint32_t kLzLongRepeatDistance = 32767;  // repeat matches beyond it are one longer

// Index of the last base not above value in an ascending table.
template <std::size_t N, typename Base>
inline std::uint32_t SlotOf(const Base (&bases)[N], std::uint32_t count, std::uint32_t value) {
  return static_cast<std::uint32_t>(std::upper_bound(bases, bases + count, value) - bases) - 1;
}

// Main symbol 286-309 slot (0-23) of a length-table value (length - 4, or the
// repeat length minus its offset), 0 to 255.
inline std::uint32_t LengthSlot(std::uint32_t value) {
  // The first eight values are their own slots; the rest are spaced by the table.
  if (value < 8) return value;
  return SlotOf(kLengthBase, 24, value);
}

// The slot of distance - 1. Below the cap the slots run in pairs per power of
// two (the bit below the top one picks the pair member); from slot 2M + 4 on
// (base 2^(M + 2)) each slot spans 2^M values.
inline std::uint32_t DistanceSlot(const DistanceSlots& slots, std::uint32_t distanceMinus1) {
  const std::uint32_t v = distanceMinus1;
  if (v < 4) return v;
  const std::uint32_t cap = slots.extraBits[kLzDistanceSymbolsMax - 1];
  std::uint32_t slot;
  if (v < (1u << (cap + 2))) {
    const std::uint32_t top = 31u - static_cast<std::uint32_t>(__builtin_clz(v));
    slot = 2 * top + ((v >> (top - 1)) & 1);
  } else {
    slot = 2 * cap + 4 + ((v - (1u << (cap + 2))) >> cap);
  }
  return slot < slots.slotCount ? slot : slots.slotCount - 1;
}

// One main symbol and what follows it, ready to be counted and written.
struct LzItem {
  std::uint16_t symbol;         // main symbol
  std::uint16_t span;           // bytes it produces
  std::uint8_t lengthSymbol;    // repeat matches: the length-table symbol (0-24)
  std::uint8_t slot;            // matches 286-310: the distance slot
  std::uint8_t lengthBits;      // width of lengthExtra
  std::uint8_t reserved;
  std::uint16_t lengthExtra;    // the length's extra field (main or length table)
  std::uint16_t shortExtra;     // 262-285: the distance's extra field
  std::uint32_t distanceExtra;  // 286-310: distance - 1 - base(slot)
};

inline LzItem LiteralItem(std::uint8_t byte) { return LzItem{byte, 1, 0, 0, 0, 0, 0, 0, 0}; }
inline LzItem LastDistanceByteItem() { return LzItem{kLzLastDistanceByte, 1, 0, 0, 0, 0, 0, 0, 0}; }
inline LzItem LastRepeatItem(std::uint32_t length) {
  return LzItem{kLzLastRepeatMatch, static_cast<std::uint16_t>(length), 0, 0, 0, 0, 0, 0, 0};
}

// A repeat-distance match; the length must suit the distance: 2 (3 above
// 32767) to 16640.
inline LzItem RepeatItem(std::uint32_t index, std::uint32_t length, std::uint32_t distance) {
  LzItem item{static_cast<std::uint16_t>(kLzFirstRepeat + index), static_cast<std::uint16_t>(length), 0, 0, 0, 0, 0,
              0, 0};
  const std::uint32_t offset = 2 + (distance > kLzLongRepeatDistance ? 1 : 0);
  if (length - offset > 255) {
    // Beyond the table's reach (258 or 259 on) only the 14-bit form remains.
    item.lengthSymbol = kLzRepeatEscape;
    item.lengthBits = kLzEscapeLengthBits;
    item.lengthExtra = static_cast<std::uint16_t>(length - kLzEscapeLengthBase);
    return item;
  }
  const std::uint32_t t = LengthSlot(length - offset);
  item.lengthSymbol = static_cast<std::uint8_t>(t);
  item.lengthBits = kLengthBits[t];
  item.lengthExtra = static_cast<std::uint16_t>(length - offset - kLengthBase[t]);
  return item;
}

// A match with its own distance: length 2 (distance up to 256), 3 (up to
// 32768) or 4 to 16640.
inline LzItem MatchItem(std::uint32_t length, std::uint32_t distance, const DistanceSlots& slots) {
  LzItem item{0, static_cast<std::uint16_t>(length), 0, 0, 0, 0, 0, 0, 0};
  const std::uint32_t d = distance - 1;
  if (length == 2) {
    const std::uint32_t i = SlotOf(kShort2Base, 8, d);
    item.symbol = static_cast<std::uint16_t>(kLzFirstShort2 + i);
    item.shortExtra = static_cast<std::uint16_t>(d - kShort2Base[i]);
    return item;
  }
  if (length == 3) {
    const std::uint32_t i = d < 2 ? d : SlotOf(kShort3Base, 16, d);
    item.symbol = static_cast<std::uint16_t>(kLzFirstShort3 + i);
    item.shortExtra = static_cast<std::uint16_t>(d - kShort3Base[i]);
    return item;
  }
  if (length <= 259) {
    const std::uint32_t t = LengthSlot(length - 4);
    item.symbol = static_cast<std::uint16_t>(kLzFirstLong + t);
    item.lengthBits = kLengthBits[t];
    item.lengthExtra = static_cast<std::uint16_t>(length - 4 - kLengthBase[t]);
  } else {
    item.symbol = kLzLongEscape;
    item.lengthBits = kLzEscapeLengthBits;
    item.lengthExtra = static_cast<std::uint16_t>(length - kLzEscapeLengthBase);
  }
  const std::uint32_t slot = DistanceSlot(slots, d);
  item.slot = static_cast<std::uint8_t>(slot);
  item.distanceExtra = d - slots.base[slot];
  return item;
}

// The decoder's state that decides what the next symbols mean.
struct LzCoderState {
  std::uint32_t repDistances[4] = {};
  std::uint32_t lastDistance = 0;   // of the most recent match of any kind (symbol 257)
  std::uint32_t lastRepLength = 0;  // of the most recent repeat-distance match (symbol 256)
  std::uint32_t lastRepDistance = 0;

  // Every match shifts its distance in, also one taken from the repeats.
  void PushMatch(std::uint32_t distance) {
    lastDistance = distance;
    repDistances[3] = repDistances[2];
    repDistances[2] = repDistances[1];
    repDistances[1] = repDistances[0];
    repDistances[0] = distance;
  }

  // What the decoder's state becomes after the item.
  void Apply(const LzItem& item, const DistanceSlots& slots) {
    const std::uint32_t symbol = item.symbol;
    if (symbol < kLzLastRepeatMatch || symbol == kLzLastDistanceByte) return;
    if (symbol == kLzLastRepeatMatch) {
      PushMatch(lastRepDistance);
    } else if (symbol < kLzFirstShort2) {
      lastRepDistance = repDistances[symbol - kLzFirstRepeat];
      lastRepLength = item.span;
      PushMatch(lastRepDistance);
    } else if (symbol < kLzFirstShort3) {
      PushMatch(kShort2Base[symbol - kLzFirstShort2] + item.shortExtra + 1);
    } else if (symbol < kLzFirstLong) {
      PushMatch(kShort3Base[symbol - kLzFirstShort3] + item.shortExtra + 1);
    } else {
      PushMatch(slots.base[item.slot] + item.distanceExtra + 1);
    }
  }
};

}  // namespace lbx
