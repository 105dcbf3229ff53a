// Constant tables of the LZ method: the length and distance codes that follow
// the main symbols, and the four distance-slot tables, one per window class.
#pragma once

#include <cstdint>

namespace lbx {

// The main alphabet: literals 0-255, then the match kinds. Shared with the
// encoder in packer/lz, which must agree symbol for symbol.
inline constexpr std::uint32_t kLzLastRepeatMatch = 256;   // the last repeat-distance match again
inline constexpr std::uint32_t kLzLastDistanceByte = 257;  // one byte from the last distance
inline constexpr std::uint32_t kLzFirstRepeat = 258;       // 258-261: repeat distances 0-3
inline constexpr std::uint32_t kLzFirstShort2 = 262;       // 262-269: length 2
inline constexpr std::uint32_t kLzFirstShort3 = 270;       // 270-285: length 3
inline constexpr std::uint32_t kLzFirstLong = 286;         // 286-309: lengths 4-259
inline constexpr std::uint32_t kLzLongEscape = 310;        // lengths 257-16640 in a 14-bit field
inline constexpr std::uint32_t kLzRepeatEscape = 24;       // length-table symbol of the 14-bit length
inline constexpr std::uint32_t kLzEscapeLengthBits = 14;
inline constexpr std::uint32_t kLzEscapeLengthBase = 257;

// Symbols 262 to 269: matches of length 2 with a short distance.
inline constexpr std::uint32_t kShort2Base[8] = {0, 4, 8, 16, 32, 64, 128, 192};
inline constexpr std::uint8_t kShort2Bits[8] = {2, 2, 3, 4, 5, 6, 6, 6};

// Symbols 270 to 285: matches of length 3 with a distance up to 32768.
inline constexpr std::uint32_t kShort3Base[16] = {0,   1,   2,    4,    8,    16,   32,   64,
                                                  128, 256, 512, 1024, 2048, 4096, 8192, 16384};
inline constexpr std::uint8_t kShort3Bits[16] = {0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14};

// Match lengths: main symbols 286 to 309 and length-table symbols 0 to 23.
inline constexpr std::uint32_t kLengthBase[24] = {0,  1,  2,  3,  4,  5,  6,   7,   8,   10,  12,  16,
                                                  20, 24, 32, 40, 48, 64, 80, 96, 128, 160, 192, 224};
inline constexpr std::uint8_t kLengthBits[24] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5, 5, 5, 5, 5};

// Distance slots: extra bits min(s / 2 - 1, cap) from slot 4 on, each base the
// previous base plus 2^(its extra bits). The window size picks the slot count
// and the cap; a slot at or above slotCount never occurs in a sound stream.
struct DistanceSlots {
  std::uint32_t slotCount;
  std::uint32_t base[54];
  std::uint8_t extraBits[54];
};

constexpr DistanceSlots MakeDistanceSlots(std::uint32_t slotCount, std::uint32_t cap) {
  DistanceSlots slots{slotCount, {}, {}};
  std::uint32_t base = 0;
  for (std::uint32_t s = 0; s < 54; ++s) {
    std::uint32_t bits = s < 4 ? 0 : s / 2 - 1;
    if (bits > cap) bits = cap;
    slots.base[s] = base;
    slots.extraBits[s] = static_cast<std::uint8_t>(bits);
    base += 1u << bits;
  }
  return slots;
}

inline constexpr DistanceSlots kDistanceSlots1M = MakeDistanceSlots(48, 16);  // every size not listed below
inline constexpr DistanceSlots kDistanceSlots2M = MakeDistanceSlots(50, 17);
inline constexpr DistanceSlots kDistanceSlots4M = MakeDistanceSlots(52, 18);
inline constexpr DistanceSlots kDistanceSlots8M = MakeDistanceSlots(54, 19);

static_assert(kDistanceSlots1M.base[7] == 12 && kDistanceSlots1M.extraBits[7] == 2);
static_assert(kDistanceSlots1M.base[34] == 131072 && kDistanceSlots1M.base[35] == 196608);
static_assert(kDistanceSlots1M.base[47] == 983040 && kDistanceSlots2M.base[49] == 1966080);
static_assert(kDistanceSlots4M.base[51] == 3932160 && kDistanceSlots8M.base[53] == 7864320);

constexpr const DistanceSlots& SelectDistanceSlots(std::uint32_t windowSize) {
  switch (windowSize) {
    case 1u << 21: return kDistanceSlots2M;
    case 1u << 22: return kDistanceSlots4M;
    case 1u << 23: return kDistanceSlots8M;
    default: return kDistanceSlots1M;
  }
}

}  // namespace lbx
