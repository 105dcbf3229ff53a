// Canonical prefix codes decoded by table lookup.
//
// Codes are canonical: shorter codes first, codes of one length in increasing
// symbol order, most significant bit first.
//
// Why it is fast: a lookup entry is 16 bits, (length << 11) | symbol, and the
// first-level table is at most kPrimaryBits wide (2^11 entries, 4 KiB), so the
// tables of a block stay in the first-level cache; a full 15-bit table would
// be 64 KiB and miss it on most symbols. Codes longer than kPrimaryBits are
// rare by their nature (each is used less than once in 2048 symbols). In a
// canonical code they are the numerically largest, so every first-level entry
// from some index on is a link (entry 0, length 0), and the entries of all the
// long codes together form the tail of the full-width table: one second
// lookup, at the bits of the longest code minus a fixed base, finds them. The
// table is also filled in a fraction of the time of a full-width one, which
// counts because the main tables are rebuilt for every block.
//
// A table is only decoded from after BuildTable accepted its lengths; every
// accepted code fills every entry it can reach.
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
  static constexpr std::uint32_t kPrimaryBits = 11;
  // Entries below this are links to the long codes (there is no code of length 0).
  static constexpr std::uint32_t kLinkLimit = 1u << kLengthShift;

  // Allocates the length and lookup arrays once: kResultOk or kResultNoMemory.
  // bitWidth is 1 to kMaxBitWidth, symbolCount 1 to kMaxSymbols.
  ResultCode Create(std::uint32_t symbolCount, std::uint32_t bitWidth);

  // Checks the current lengths and fills the lookup. False when they are not a
  // complete code: over-full, incomplete, or a length above 16 or bitWidth.
  bool BuildTable();

  std::uint32_t ReadSymbol(BitReader& bits) const {
    const std::uint32_t peek = bits.Peek();
    std::uint32_t entry = lookup_[peek >> shift_];
    if (entry < kLinkLimit) [[unlikely]] entry = LongEntry(peek);
    bits.Skip(entry >> kLengthShift);
    return entry & (kMaxSymbols - 1);
  }

  // The entry of a code longer than the first level, from the same 32-bit
  // look-ahead whose first-level entry was a link.
  std::uint32_t LongEntry(std::uint32_t peek) const { return lookup_[(peek >> longShift_) - longBase_]; }

  // The ways a block header sends the lengths; each ends with BuildTable and
  // returns its verdict.
  bool ReadLengthsFixed(BitReader& bits, std::uint32_t fieldBits);  // one fieldBits-bit length per symbol
  bool ReadLengthsDelta(BitReader& bits);                           // each length relative to the previous one
  bool ReadLengthsPreCoded(BitReader& bits, const PrefixTable& preCode);

  // The first-level lookup and its shift on a 32-bit look-ahead, for decoders
  // that peek from their own bit buffer: entry = Lookup()[peek >> LookupShift()],
  // and LongEntry(peek) when that entry is below kLinkLimit.
  const std::uint16_t* Lookup() const { return lookup_.get(); }
  std::uint32_t LookupShift() const { return shift_; }
  // Whether the first level is kPrimaryBits wide, as for every complete code
  // of a table at least that wide (only an over-full code that the format's
  // 16-bit sums let through gets a single level at the full width).
  bool HasPrimaryLevel() const { return shift_ == 32 - kPrimaryBits; }

  std::uint32_t SymbolCount() const { return symbolCount_; }
  std::uint32_t BitWidth() const { return bitWidth_; }
  std::uint32_t* Lengths() { return lengths_.get(); }
  const std::uint32_t* Lengths() const { return lengths_.get(); }

 private:
  std::uint32_t symbolCount_ = 0;
  std::uint32_t tableSize_ = 0;
  std::uint32_t bitWidth_ = 0;
  std::uint32_t shift_ = 31;  // 32 - the width of the first level (at most bitWidth_)
  std::uint32_t longShift_ = 31;  // 32 - the longest code, when there are links
  std::uint32_t longBase_ = 0;    // full-width index of the first long entry, minus its place in lookup_
  std::unique_ptr<std::uint32_t[]> lengths_;
  std::unique_ptr<std::uint16_t[]> lookup_;
};

}  // namespace lbx
