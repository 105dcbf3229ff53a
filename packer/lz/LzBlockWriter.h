// Code blocks of the LZ method: the header with its code tables, then the
// symbols (the decoder is codecs/lz/LzBlockHeader.cpp and LzDecoder.cpp).
//
//   1 bit 0 (code block), 15 bits symbol count, 1 bit extended distances
//   [4 bits width w, 16 w-bit low-bits lengths], 1 bit two-table mode, then
//   two tables: 9 bits switch symbol, 19 pre-code lengths, main tables A and B
//               pre-coded, length and distance tables delta-coded;
//   one table:  1 bit m; m = 0: 19 pre-code lengths, main, length and
//               distance tables pre-coded; m = 1: all three delta-coded.
//
// PlanCodeBlock prices every variant the block can take (one table pre-coded
// or delta-coded, two tables under a few switch symbols, with and without
// extended distances) and keeps the cheapest, so what the caller compares
// with a raw block is what will be written.
#pragma once

#include <cstdint>
#include <vector>

#include "packer/lz/LengthLists.h"
#include "packer/lz/LzBitWriter.h"
#include "packer/lz/LzSymbols.h"

namespace lbx {

enum class LzTableMode : std::uint8_t { kOnePreCoded, kOneDelta, kTwo };

// What a test or a caller may pin down instead of letting the cheapest win.
struct LzBlockChoices {
  bool anyTableMode = true;
  LzTableMode tableMode = LzTableMode::kOnePreCoded;
  std::int32_t switchSymbol = -1;  // two tables: -1 tries a few
  std::int32_t extendedDistances = -1;  // -1 either, 0 never, 1 always
};

struct LzBlockPlan {
  LzTableMode tableMode = LzTableMode::kOnePreCoded;
  std::uint32_t switchSymbol = 255;
  bool extendedDistances = false;
  std::uint32_t lowBitsWidth = 0;
  std::uint8_t mainA[kLzMainSymbols];
  std::uint8_t mainB[kLzMainSymbols];
  std::uint8_t length[kLzLengthSymbols];
  std::uint8_t distance[kLzDistanceSymbols];
  std::uint8_t lowBits[kLzLowBitsSymbols];
  std::uint64_t bits = 0;  // the whole block, header included
};

// The cheapest form of a block of 1 to 32767 items (count is written as is;
// a caller that writes more than 32767 must know what it does).
void PlanCodeBlock(const LzItem* items, std::uint32_t count, const DistanceSlots& slots,
                   const LzBlockChoices& choices, LzBlockPlan* plan);

// Bits that items[0, count) take under a plan, headers left out; previous is
// the symbol before the first item (the switch symbol at a block start).
std::uint64_t ItemBits(const LzItem* items, std::uint32_t count, const DistanceSlots& slots, const LzBlockPlan& plan,
                       std::uint32_t previous);

void WriteCodeBlock(LzBitWriter& out, const LzItem* items, std::uint32_t count, const DistanceSlots& slots,
                    const LzBlockPlan& plan);

}  // namespace lbx
