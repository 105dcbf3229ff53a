// Constant tables of method 7: the length rows of the 9-symbol length models
// and the 50 distance slots.
#pragma once

#include <cstdint>

namespace lbx {

// A length is a row symbol (0 to 8) plus, for rows 2 to 8, the symbol of that
// row's extra model: row r covers kLengthRowBase[r] .. kLengthRowBase[r] +
// kLengthRowSymbols[r] - 1, so the rows join up from 2 to 257.
inline constexpr std::uint32_t kLengthRows = 9;
inline constexpr std::uint32_t kFirstExtraRow = 2;
inline constexpr std::uint32_t kExtraRows = kLengthRows - kFirstExtraRow;  // 7 extra models per length set
inline constexpr std::uint32_t kLengthRowBase[kLengthRows] = {2, 3, 4, 6, 10, 18, 34, 66, 130};
inline constexpr std::uint32_t kLengthRowSymbols[kLengthRows] = {1, 1, 2, 4, 8, 16, 32, 64, 128};
inline constexpr std::uint32_t kLengthRowIncrement[kLengthRows] = {0, 0, 1, 1, 2, 2, 2, 4, 4};
inline constexpr std::uint32_t kLengthExtraLimit = 255;

// The top of the last row is an escape to 14 direct bits: 257 to 16640.
inline constexpr std::uint32_t kLengthEscape = 257;
inline constexpr std::uint32_t kLengthEscapeBits = 14;

// Distance slots: slot s has s / 2 - 1 extra bits from slot 4 on (none below),
// and its base is where the previous slot's range ends. A slot gives the
// distance minus 1; slot 49 reaches 25165824 + 2^23 - 1, a distance of 2^25.
inline constexpr std::uint32_t kDistanceSlots = 50;

constexpr std::uint32_t DistanceSlotBits(std::uint32_t slot) { return slot < 4 ? 0 : slot / 2 - 1; }

struct DistanceSlotTable {
  std::uint32_t base[kDistanceSlots];
  std::uint8_t bits[kDistanceSlots];
};

constexpr DistanceSlotTable MakeDistanceSlotTable() {
  DistanceSlotTable table{};
  std::uint32_t base = 0;
  for (std::uint32_t s = 0; s < kDistanceSlots; ++s) {
    table.base[s] = base;
    table.bits[s] = static_cast<std::uint8_t>(DistanceSlotBits(s));
    base += 1u << DistanceSlotBits(s);
  }
  return table;
}

inline constexpr DistanceSlotTable kDistanceSlotTable = MakeDistanceSlotTable();
static_assert(kDistanceSlotTable.base[9] == 24 && kDistanceSlotTable.base[49] == 25165824);

// Extra bits of 4 or more are split: the high ones direct, the low 4 from a model.
inline constexpr std::uint32_t kDistanceLowBits = 4;

}  // namespace lbx
