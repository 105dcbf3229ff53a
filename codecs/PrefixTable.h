// Canonical prefix codes decoded by one table lookup.
//
// A table of bitWidth bits has an entry for every bitWidth-bit prefix of the
// input: the symbol whose code begins it, with the code's length beside it, so
// decoding is one peek at the bit reader's 32-bit look-ahead, one load and one
// Skip, whatever the code length. Codes are canonical: shorter codes first,
// codes of one length in increasing symbol order, most significant bit first.
//
// Lookup entries are 16 bits, (length << 11) | symbol, which halves the cache
// footprint of a 15-bit table against 32-bit entries. A table is only decoded
// from after BuildTable accepted its lengths; every accepted code is complete,
// so every entry is filled. A complete code whose longest code is shorter than
// bitWidth gets a lookup only that wide.
#pragma once

#include <cstdint>
#include <memory>

#include "codecs/BitReader.h"
#include "startup/ResultCode.h"

namespace lbx {

class PrefixTable {
 public:
  static constexpr std::uint32_t kMaxBitWidth = 15;
  static constexpr std::uint32_t kMaxCodeLength = 16;
  static constexpr std::uint32_t kMaxSymbols = 1u << 11;
  static constexpr std::uint32_t kLengthShift = 11;

  // Allocates the length and lookup arrays once: kResultOk or kResultNoMemory.
  // bitWidth is 1 to kMaxBitWidth, symbolCount 1 to kMaxSymbols.
  ResultCode Create(std::uint32_t symbolCount, std::uint32_t bitWidth);

  // Checks the current lengths and fills the lookup. False when they are not a
  // complete code: over-full, incomplete, or a length above 16 or bitWidth.
  bool BuildTable();

  std::uint32_t ReadSymbol(BitReader& bits) const {
    const std::uint32_t entry = lookup_[bits.Peek() >> shift_];
    bits.Skip(entry >> kLengthShift);
    return entry & (kMaxSymbols - 1);
  }

  // The ways a block header sends the lengths; each ends with BuildTable and
  // returns its verdict.
  bool ReadLengthsFixed(BitReader& bits, std::uint32_t fieldBits);  // one fieldBits-bit length per symbol
  bool ReadLengthsDelta(BitReader& bits);                           // each length relative to the previous one
  bool ReadLengthsPreCoded(BitReader& bits, const PrefixTable& preCode);

  // The lookup and its shift on a 32-bit look-ahead, for decoders that peek
  // from their own bit buffer: entry = Lookup()[peek >> LookupShift()].
  const std::uint16_t* Lookup() const { return lookup_.get(); }
  std::uint32_t LookupShift() const { return shift_; }

  std::uint32_t SymbolCount() const { return symbolCount_; }
  std::uint32_t BitWidth() const { return bitWidth_; }
  std::uint32_t* Lengths() { return lengths_.get(); }
  const std::uint32_t* Lengths() const { return lengths_.get(); }

 private:
  std::uint32_t symbolCount_ = 0;
  std::uint32_t tableSize_ = 0;
  std::uint32_t bitWidth_ = 0;
  std::uint32_t shift_ = 31;  // 32 - the width the lookup was built for (at most bitWidth_)
  std::unique_ptr<std::uint32_t[]> lengths_;
  std::unique_ptr<std::uint16_t[]> lookup_;
};

}  // namespace lbx
