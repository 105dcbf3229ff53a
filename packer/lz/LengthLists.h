// The two ways a block header sends a table's code lengths (the decoder's side
// is codecs/PrefixTable.cpp):
//
//   delta:     4 bits for the first length, then per length 0 (same), 10 (+1),
//              1100 (-1), 1101 (+2) or 111 and 4 bits (that length);
//   pre-coded: symbols of a 19-symbol pre-code: 0-15 a length, 16 + 2 bits
//              repeat the previous length 3-6 times, 17 + 3 bits 3-10 zeros,
//              18 + 7 bits 11-138 zeros; a run may reach past the last symbol.
//
// Both are priced before one is chosen, so each has a cost and a writer.
#pragma once

#include <cstdint>
#include <vector>

#include "packer/lz/LzBitWriter.h"

namespace lbx {

inline constexpr std::uint32_t kPreCodeSymbols = 19;
inline constexpr std::uint32_t kPreCodeLimit = 7;  // the decoder's pre-code table is 7 bits wide
inline constexpr std::uint32_t kPreCodeLengthBits = 4;

std::uint32_t DeltaListBits(const std::uint8_t* lengths, std::uint32_t count);
void WriteDeltaList(LzBitWriter& out, const std::uint8_t* lengths, std::uint32_t count);

// One pre-code symbol with its extra field.
struct PreCodeToken {
  std::uint8_t symbol;
  std::uint8_t extra;
};

inline constexpr std::uint8_t kPreCodeExtraBits[kPreCodeSymbols] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                                                    0, 0, 0, 0, 0, 0, 2, 3, 7};

// The run-length tokens of one list, appended to tokens.
void TokenizeLengths(const std::uint8_t* lengths, std::uint32_t count, std::vector<PreCodeToken>& tokens);

// A pre-code for a set of token lists: its lengths, codes and the bits of the
// whole transmission (19 four-bit lengths plus every token).
struct PreCode {
  std::uint8_t lengths[kPreCodeSymbols];
  std::uint32_t codes[kPreCodeSymbols];

  void Build(const std::vector<PreCodeToken>& tokens);
  std::uint32_t Bits(const std::vector<PreCodeToken>& tokens) const;  // including the 19 lengths
  void WriteLengths(LzBitWriter& out) const;
  void WriteTokens(LzBitWriter& out, const std::vector<PreCodeToken>& tokens) const;
};

}  // namespace lbx
