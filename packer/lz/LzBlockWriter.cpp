// Pricing and writing of code blocks.
#include "packer/lz/LzBlockWriter.h"

#include <cstring>

#include "packer/lz/PrefixCodeBuilder.h"

namespace lbx {

namespace {

// Switch symbols tried for two-table mode: after literals / after anything
// else, and three splits that also count the one-byte and repeat symbols with
// the literals.
constexpr std::uint32_t kSwitchCandidates[] = {255, 257, 261, 285};
// Block type, symbol count, extended-distances flag and two-table flag, 18 bits that every code
// block pays. The bit m or the switch symbol is priced with its table mode.
constexpr std::uint32_t kHeaderFixedBits = 1 + 15 + 1 + 1;

bool IsRepeat(std::uint32_t symbol) { return symbol >= kLzFirstRepeat && symbol < kLzFirstShort2; }
bool HasDistanceSlot(std::uint32_t symbol) { return symbol >= kLzFirstLong; }

// Symbol frequencies of one block, from which the code tables are built, plus the bits that no
// table choice changes.
struct BlockCounts {
  std::uint32_t main[kLzMainSymbols];
  std::uint32_t length[kLzLengthSymbols];
  std::uint32_t distance[kLzDistanceSymbols];
  std::uint32_t lowBits[kLzLowBitsSymbols];
  std::uint64_t extraBits;     // every extra field, distances in full
  std::uint32_t lowBitsUsers;  // distances whose slot has 4 extra bits or more
};

// One pass over the items gathers all that the pricing needs, apart from the main counts split by
// switch symbol, which SplitCounts makes for each candidate.
void CountItems(const LzItem* items, std::uint32_t count, const DistanceSlots& slots, BlockCounts& c) {
  std::memset(&c, 0, sizeof c);
  for (std::uint32_t i = 0; i < count; ++i) {
    const LzItem& item = items[i];
    const std::uint32_t symbol = item.symbol;
    ++c.main[symbol];
    // Added for every item, though WriteCodeBlock writes this field only for repeats and long
    // matches. Other items must carry lengthBits 0, or the price drifts from the output.
    c.extraBits += item.lengthBits;
    if (IsRepeat(symbol)) ++c.length[item.lengthSymbol];
    if (symbol >= kLzFirstShort2 && symbol < kLzFirstShort3) c.extraBits += kShort2Bits[symbol - kLzFirstShort2];
    if (symbol >= kLzFirstShort3 && symbol < kLzFirstLong) c.extraBits += kShort3Bits[symbol - kLzFirstShort3];
    if (HasDistanceSlot(symbol)) {
      ++c.distance[item.slot];
      const std::uint32_t bits = slots.extraBits[item.slot];
      c.extraBits += bits;
      // A slot with fewer than 4 extra bits has no full low nibble to code, so its field is always
      // sent plain. WriteCodeBlock and ItemBits use the same threshold.
      if (bits >= 4) {
        ++c.lowBits[item.distanceExtra & 15];
        ++c.lowBitsUsers;
      }
    }
  }
}

// Main-symbol counts split by the previous symbol: A after one at most
// switchSymbol (and at the block start), B after the others.
void SplitCounts(const LzItem* items, std::uint32_t count, std::uint32_t switchSymbol, std::uint32_t* a,
                 std::uint32_t* b) {
  std::memset(a, 0, kLzMainSymbols * sizeof *a);
  std::memset(b, 0, kLzMainSymbols * sizeof *b);
  // Starting at the switch symbol makes the first item count for table A, as it does in
  // WriteCodeBlock.
  std::uint32_t previous = switchSymbol;
  for (std::uint32_t i = 0; i < count; ++i) {
    ++(previous <= switchSymbol ? a : b)[items[i].symbol];
    previous = items[i].symbol;
  }
}

// Cost of sending several lists under one shared pre-code. Each list is tokenized on its own, so
// no run crosses from one into the next, but their tokens are counted together.
std::uint32_t PreCodedBits(std::initializer_list<std::pair<const std::uint8_t*, std::uint32_t>> lists,
                           PreCode* preCode) {
  std::vector<PreCodeToken> tokens;
  for (const auto& list : lists) TokenizeLengths(list.first, list.second, tokens);
  preCode->Build(tokens);
  return preCode->Bits(tokens);
}

}  // namespace

// The length, distance and low-bits codes do not depend on the table mode, so they are built and
// priced once. Only the main tables and the form in which the tables are sent compete afterwards,
// and plan keeps the lengths of the winner.
void PlanCodeBlock(const LzItem* items, std::uint32_t count, const DistanceSlots& slots,
                   const LzBlockChoices& choices, LzBlockPlan* plan) {
  BlockCounts c;
  CountItems(items, count, slots, c);

  BuildCodeLengths(c.length, kLzLengthSymbols, kLzCodeLimit, plan->length);
  BuildCodeLengths(c.distance, kLzDistanceSymbols, kLzCodeLimit, plan->distance);
  const std::uint64_t sideBits = CodedBits(c.length, plan->length, kLzLengthSymbols) +
                                 CodedBits(c.distance, plan->distance, kLzDistanceSymbols) + c.extraBits;
  // Used by the delta-coded single table and by two-table mode, which both send these two lists as
  // deltas.
  const std::uint32_t deltaSide =
      DeltaListBits(plan->length, kLzLengthSymbols) + DeltaListBits(plan->distance, kLzDistanceSymbols);

  // Extended distances: the low 4 bits of long distances through their own code.
  BuildCodeLengths(c.lowBits, kLzLowBitsSymbols, kLzCodeLimit, plan->lowBits);
  std::uint32_t maxLength = 0;
  for (std::uint8_t length : plan->lowBits) maxLength = length > maxLength ? length : maxLength;
  // The smallest field that holds the longest low-bits length: a maximum of 7 gives 3 bits, 8
  // gives 4, and 0 or 1 gives 1.
  std::uint32_t width = 1;  // the decoder refuses a width of 0
  while ((1u << width) <= maxLength) ++width;
  // Width field, sixteen lengths and the coded nibbles. At width 3 the tables alone take 4 + 48 =
  // 52 bits, as much as 13 plain nibbles, so blocks with few long distances stay plain.
  const std::uint64_t extendedBits =
      4 + 16 * width + CodedBits(c.lowBits, plan->lowBits, kLzLowBitsSymbols);
  const std::uint64_t plainBits = 4ull * c.lowBitsUsers;
  bool extended = extendedBits < plainBits;
  // A forced choice overrides the comparison, even where it costs more.
  if (choices.extendedDistances >= 0) extended = choices.extendedDistances == 1;
  plan->extendedDistances = extended;
  plan->lowBitsWidth = width;
  // c.extraBits already holds the plain nibbles, so only the difference is added. A saving wraps
  // around in unsigned arithmetic and comes out right in the final sum: 900 - 1000 added to 5000
  // gives 4900.
  const std::uint64_t distanceBits = extended ? extendedBits - plainBits : 0;

  // Higher than any real price, so the first allowed mode is always taken. Later ones must be
  // strictly cheaper, and a tie keeps the earlier mode.
  std::uint64_t best = ~0ull;
  auto allowed = [&](LzTableMode mode) { return choices.anyTableMode || choices.tableMode == mode; };

  // One table.
  std::uint8_t oneTable[kLzMainSymbols];
  BuildCodeLengths(c.main, kLzMainSymbols, kLzCodeLimit, oneTable);
  const std::uint64_t oneData = CodedBits(c.main, oneTable, kLzMainSymbols) + sideBits;
  PreCode preCode;
  // The leading 1 is the bit m that tells the two single-table forms apart.
  const std::uint64_t preCoded =
      1 + PreCodedBits({{oneTable, kLzMainSymbols}, {plan->length, kLzLengthSymbols}, {plan->distance, kLzDistanceSymbols}},
                       &preCode);
  const std::uint64_t deltaCoded = 1 + DeltaListBits(oneTable, kLzMainSymbols) + deltaSide;
  if (allowed(LzTableMode::kOnePreCoded) && oneData + preCoded < best) {
    best = oneData + preCoded;
    plan->tableMode = LzTableMode::kOnePreCoded;
  }
  if (allowed(LzTableMode::kOneDelta) && oneData + deltaCoded < best) {
    best = oneData + deltaCoded;
    plan->tableMode = LzTableMode::kOneDelta;
  }
  // Both single-table forms use the same main code and differ only in how it is sent. If two
  // tables win below, mainA is overwritten.
  if (plan->tableMode != LzTableMode::kTwo) std::memcpy(plan->mainA, oneTable, sizeof oneTable);

  // Two tables, under each switch symbol tried.
  if (allowed(LzTableMode::kTwo)) {
    std::uint32_t a[kLzMainSymbols];
    std::uint32_t b[kLzMainSymbols];
    std::uint8_t lengthsA[kLzMainSymbols];
    std::uint8_t lengthsB[kLzMainSymbols];
    for (std::uint32_t candidate : kSwitchCandidates) {
      const std::uint32_t switchSymbol =
          choices.switchSymbol >= 0 ? static_cast<std::uint32_t>(choices.switchSymbol) : candidate;
      // The split depends on the switch symbol, so counts, both codes and the pre-code are made
      // anew for each candidate.
      SplitCounts(items, count, switchSymbol, a, b);
      BuildCodeLengths(a, kLzMainSymbols, kLzCodeLimit, lengthsA);
      BuildCodeLengths(b, kLzMainSymbols, kLzCodeLimit, lengthsB);
      // 9 bits for the switch symbol and no bit m. Both main tables share one pre-code.
      const std::uint64_t bits =
          9 + PreCodedBits({{lengthsA, kLzMainSymbols}, {lengthsB, kLzMainSymbols}}, &preCode) + deltaSide +
          CodedBits(a, lengthsA, kLzMainSymbols) + CodedBits(b, lengthsB, kLzMainSymbols) + sideBits;
      if (bits < best) {
        best = bits;
        plan->tableMode = LzTableMode::kTwo;
        plan->switchSymbol = switchSymbol;
        std::memcpy(plan->mainA, lengthsA, sizeof lengthsA);
        std::memcpy(plan->mainB, lengthsB, sizeof lengthsB);
      }
      // With a pinned switch symbol every further round would price the same split again.
      if (choices.switchSymbol >= 0) break;
    }
  }
  // The extended-distance difference is the same for every table mode, so it can wait until the
  // mode is settled.
  plan->bits = kHeaderFixedBits + best + distanceBits;
}

// Prices items by the plan's code lengths alone, following the table switching of WriteCodeBlock.
// The caller passes previous so that a stretch from the middle of a block starts in the right
// table.
std::uint64_t ItemBits(const LzItem* items, std::uint32_t count, const DistanceSlots& slots, const LzBlockPlan& plan,
                       std::uint32_t previous) {
  const bool two = plan.tableMode == LzTableMode::kTwo;
  std::uint64_t bits = 0;
  for (std::uint32_t i = 0; i < count; ++i) {
    const LzItem& item = items[i];
    const std::uint32_t symbol = item.symbol;
    // mainB is filled only in two-table mode, hence the test of two before it is read.
    bits += (two && previous > plan.switchSymbol) ? plan.mainB[symbol] : plan.mainA[symbol];
    previous = symbol;
    bits += item.lengthBits;
    if (IsRepeat(symbol)) bits += plan.length[item.lengthSymbol];
    if (symbol >= kLzFirstShort2 && symbol < kLzFirstShort3) bits += kShort2Bits[symbol - kLzFirstShort2];
    if (symbol >= kLzFirstShort3 && symbol < kLzFirstLong) bits += kShort3Bits[symbol - kLzFirstShort3];
    if (HasDistanceSlot(symbol)) {
      const std::uint32_t extra = slots.extraBits[item.slot];
      bits += plan.distance[item.slot] + extra;
      // The full extra field was added just above, so the coded nibble replaces 4 of its bits. A
      // nibble with a 2-bit code lowers the sum by 2, one with a 6-bit code raises it by 2.
      if (plan.extendedDistances && extra >= 4) bits += plan.lowBits[item.distanceExtra & 15] - 4;
    }
  }
  return bits;
}

// Writes the tables first, then the items with codes derived from them. Items, slots and plan must
// be those given to PlanCodeBlock: a symbol the plan never counted may have no usable code, and
// plan.bits would no longer match.
void WriteCodeBlock(LzBitWriter& out, const LzItem* items, std::uint32_t count, const DistanceSlots& slots,
                    const LzBlockPlan& plan) {
  out.Put(0, 1);
  // Put ORs the value in unmasked, so without the mask a count above 15 bits would spill into bits
  // already written. 32768 goes out as 0.
  out.Put(count & 0x7FFF, 15);
  out.Put(plan.extendedDistances ? 1 : 0, 1);
  if (plan.extendedDistances) {
    out.Put(plan.lowBitsWidth, 4);
    for (std::uint8_t length : plan.lowBits) out.Put(length, plan.lowBitsWidth);
  }
  const bool two = plan.tableMode == LzTableMode::kTwo;
  out.Put(two ? 1 : 0, 1);
  // The plan keeps only code lengths, so tokens and pre-code are made again here. The lists must
  // be the same ones PlanCodeBlock priced for this mode.
  std::vector<PreCodeToken> tokens;
  PreCode preCode;
  if (two) {
    out.Put(plan.switchSymbol, 9);
    TokenizeLengths(plan.mainA, kLzMainSymbols, tokens);
    TokenizeLengths(plan.mainB, kLzMainSymbols, tokens);
    preCode.Build(tokens);
    preCode.WriteLengths(out);
    preCode.WriteTokens(out, tokens);
    // Only the main tables go through the pre-code in this mode, as priced by deltaSide.
    WriteDeltaList(out, plan.length, kLzLengthSymbols);
    WriteDeltaList(out, plan.distance, kLzDistanceSymbols);
  } else if (plan.tableMode == LzTableMode::kOnePreCoded) {
    out.Put(0, 1);
    TokenizeLengths(plan.mainA, kLzMainSymbols, tokens);
    TokenizeLengths(plan.length, kLzLengthSymbols, tokens);
    TokenizeLengths(plan.distance, kLzDistanceSymbols, tokens);
    preCode.Build(tokens);
    preCode.WriteLengths(out);
    preCode.WriteTokens(out, tokens);
  } else {
    out.Put(1, 1);
    WriteDeltaList(out, plan.mainA, kLzMainSymbols);
    WriteDeltaList(out, plan.length, kLzLengthSymbols);
    WriteDeltaList(out, plan.distance, kLzDistanceSymbols);
  }

  // Codes are not sent: the canonical code follows from the lengths in the header, so the lengths
  // written above and those used here must be identical.
  std::uint32_t codesA[kLzMainSymbols];
  std::uint32_t codesB[kLzMainSymbols];
  std::uint32_t lengthCodes[kLzLengthSymbols];
  std::uint32_t distanceCodes[kLzDistanceSymbols];
  std::uint32_t lowCodes[kLzLowBitsSymbols];
  CanonicalCodes(plan.mainA, kLzMainSymbols, codesA);
  if (two) CanonicalCodes(plan.mainB, kLzMainSymbols, codesB);
  CanonicalCodes(plan.length, kLzLengthSymbols, lengthCodes);
  CanonicalCodes(plan.distance, kLzDistanceSymbols, distanceCodes);
  CanonicalCodes(plan.lowBits, kLzLowBitsSymbols, lowCodes);

  std::uint32_t previous = plan.switchSymbol;
  for (std::uint32_t i = 0; i < count; ++i) {
    const LzItem& item = items[i];
    const std::uint32_t symbol = item.symbol;
    if (two && previous > plan.switchSymbol) {
      out.Put(codesB[symbol], plan.mainB[symbol]);
    } else {
      out.Put(codesA[symbol], plan.mainA[symbol]);
    }
    // Set before the branches below, which leave the loop body early, because the next item's
    // table depends on it.
    previous = symbol;
    // Symbols below the first repeat are complete with their main code and carry no further
    // fields.
    if (symbol < kLzFirstRepeat) continue;
    if (IsRepeat(symbol)) {
      out.Put(lengthCodes[item.lengthSymbol], plan.length[item.lengthSymbol]);
      out.Put(item.lengthExtra, item.lengthBits);
      continue;
    }
    if (symbol < kLzFirstShort3) {
      out.Put(item.shortExtra, kShort2Bits[symbol - kLzFirstShort2]);
      continue;
    }
    if (symbol < kLzFirstLong) {
      out.Put(item.shortExtra, kShort3Bits[symbol - kLzFirstShort3]);
      continue;
    }
    // For a long match the length's extra bits come before the distance slot, whereas a repeat
    // sends a length symbol first and its extra bits after it.
    out.Put(item.lengthExtra, item.lengthBits);
    out.Put(distanceCodes[item.slot], plan.distance[item.slot]);
    const std::uint32_t bits = slots.extraBits[item.slot];
    if (plan.extendedDistances && bits >= 4) {
      // The upper bits go plain, the low nibble through its own code. With 10 extra bits, 695 is
      // sent as 43 in 6 bits, then the code for 7. With exactly 4 bits the plain part is empty.
      out.Put(item.distanceExtra >> 4, bits - 4);
      out.Put(lowCodes[item.distanceExtra & 15], plan.lowBits[item.distanceExtra & 15]);
    } else {
      out.Put(item.distanceExtra, bits);
    }
  }
}

}  // namespace lbx
