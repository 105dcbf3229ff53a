// Length-limited canonical prefix codes for the encoder: the code lengths that
// minimise the coded size of a histogram under a longest-code limit
// (package-merge), and the canonical code values the decoder's tables assign
// to those lengths (codecs/PrefixTable.h: shorter codes first, one length in
// increasing symbol order, most significant bit first).
//
// Every code built here is complete, as the decoder demands: a histogram with
// fewer than two symbols in use still gets two codes of length 1.
#pragma once

#include <cstdint>

namespace lbx {

// lengths[s] for s < symbolCount; symbols of frequency 0 get 0 unless they are
// needed to make the code complete. 2^limit must be at least the number of
// symbols in use; symbolCount is at most 512.
void BuildCodeLengths(const std::uint32_t* frequencies, std::uint32_t symbolCount, std::uint32_t limit,
                      std::uint8_t* lengths);

// The canonical code of each symbol (its length low bits, most significant
// first); 0 for symbols of length 0.
void CanonicalCodes(const std::uint8_t* lengths, std::uint32_t symbolCount, std::uint32_t* codes);

// Bits that the histogram costs under the lengths.
std::uint64_t CodedBits(const std::uint32_t* frequencies, const std::uint8_t* lengths, std::uint32_t symbolCount);

}  // namespace lbx
