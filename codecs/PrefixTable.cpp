// Building prefix-code lookups from code lengths, and the three ways block
// headers transmit code lengths.
#include "codecs/PrefixTable.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace lbx {

ResultCode PrefixTable::Create(std::uint32_t symbolCount, std::uint32_t bitWidth) {
  if (bitWidth == 0 || bitWidth > kMaxBitWidth || symbolCount == 0 || symbolCount > kMaxSymbols) {
    return kResultInvalidArgument;
  }
  symbolCount_ = symbolCount;
  bitWidth_ = bitWidth;
  tableSize_ = 1u << bitWidth;
  shift_ = 32 - bitWidth;
  lengths_.reset(new (std::nothrow) std::uint32_t[symbolCount]());
  // A two-level table needs the first level beside the long codes' tail of
  // the full-width table.
  const std::uint32_t lookupSize = bitWidth > kPrimaryBits ? tableSize_ + (1u << kPrimaryBits) : tableSize_;
  lookup_.reset(new (std::nothrow) std::uint16_t[lookupSize]());
  if (!lengths_ || !lookup_) return kResultNoMemory;
  return kResultOk;
}

namespace {

// count entries of one value from `to` on, eight at a time in 16-byte stores
// (the ranges of codes are powers of two, mostly 8 entries or more: a short
// code of a small table fills hundreds).
[[gnu::always_inline]] inline void FillEntries(std::uint16_t* to, std::uint32_t count, std::uint16_t entry) {
  const std::uint64_t four = entry * 0x0001000100010001ull;
  const std::uint64_t eight[2] = {four, four};
  std::uint32_t i = 0;
  for (; i + 8 <= count; i += 8) std::memcpy(to + i, eight, sizeof(eight));
  if (i + 4 <= count) {
    std::memcpy(to + i, &four, sizeof(four));
    i += 4;
  }
  for (; i < count; ++i) to[i] = entry;
}

}  // namespace

bool PrefixTable::BuildTable() {
  std::uint32_t count[kMaxCodeLength + 1] = {};
  for (std::uint32_t s = 0; s < symbolCount_; ++s) {
    std::uint32_t length = lengths_[s];
    if (length > kMaxCodeLength) return false;
    ++count[length];
  }

  // A complete code (the sound case) has a first level of kPrimaryBits (or
  // the whole bit width, if that is less), whatever its longest code, so that
  // loops can index every such table with one constant shift; codes longer
  // than the first level go to a second one. The sum is exact in 32 bits here.
  std::uint32_t longest = 0;
  std::uint32_t kraft = 0;
  for (std::uint32_t length = 1; length <= kMaxCodeLength; ++length) {
    if (count[length] == 0) continue;
    longest = length;
    kraft += count[length] << (kMaxCodeLength - length);
  }
  if (kraft == (1u << kMaxCodeLength) && longest <= bitWidth_) {
    const std::uint32_t primaryBits = bitWidth_ < kPrimaryBits ? bitWidth_ : kPrimaryBits;
    const std::uint32_t width = longest > primaryBits ? longest : primaryBits;
    // Canonical ranges at the full width.
    std::uint32_t position = 0;
    std::uint32_t offsets[kMaxCodeLength + 1];
    for (std::uint32_t length = 1; length <= longest; ++length) {
      offsets[length] = position;
      position += count[length] << (width - length);
    }
    std::uint16_t* const lookup = lookup_.get();
    const std::uint32_t drop = width - primaryBits;  // full-width bits below the first level
    longBase_ = 0;
    if (drop != 0) {
      // The long codes start at a multiple of 2^drop: everything before them
      // is a whole number of first-level entries.
      const std::uint32_t longStart = offsets[primaryBits + 1];
      FillEntries(lookup + (longStart >> drop), (1u << primaryBits) - (longStart >> drop), 0);
      longBase_ = longStart - (1u << primaryBits);
    }
    for (std::uint32_t s = 0; s < symbolCount_; ++s) {
      const std::uint32_t length = lengths_[s];
      if (length == 0) continue;
      const std::uint32_t first = offsets[length];
      const std::uint32_t span = 1u << (width - length);
      offsets[length] = first + span;
      const auto entry = static_cast<std::uint16_t>((length << kLengthShift) | s);
      if (length <= primaryBits) {
        FillEntries(lookup + (first >> drop), span >> drop, entry);
      } else {
        FillEntries(lookup + (first - longBase_), span, entry);
      }
    }
    shift_ = 32 - primaryBits;
    longShift_ = drop != 0 ? 32 - width : shift_;
    return true;
  }
  // One level at the full width. Should an entry be left unfilled (0, a link
  // by its value), its long lookup is the same entry again.
  shift_ = 32 - bitWidth_;
  longShift_ = shift_;
  longBase_ = 0;

  // First lookup entry of each length. The sums are kept in 16 bits, as the
  // format defines them; the range check of the fill below still keeps every
  // store inside the table when an over-full code wraps them around.
  std::uint16_t next[kMaxBitWidth + 2];
  std::uint16_t end = 0;
  for (std::uint32_t length = 1; length <= bitWidth_; ++length) {
    next[length] = end;
    end = static_cast<std::uint16_t>(end + (count[length] << (bitWidth_ - length)));
  }
  if (end != tableSize_) return false;  // the code must be complete

  for (std::uint32_t s = 0; s < symbolCount_; ++s) {
    std::uint32_t length = lengths_[s];
    if (length == 0) continue;
    if (length > bitWidth_) return false;
    std::uint32_t first = next[length];
    std::uint32_t span = 1u << (bitWidth_ - length);
    if (first + span > tableSize_) return false;
    std::fill(lookup_.get() + first, lookup_.get() + first + span,
              static_cast<std::uint16_t>((length << kLengthShift) | s));
    next[length] = static_cast<std::uint16_t>(first + span);
  }
  return true;
}

bool PrefixTable::ReadLengthsFixed(BitReader& bits, std::uint32_t fieldBits) {
  for (std::uint32_t s = 0; s < symbolCount_; ++s) lengths_[s] = bits.ReadBits(fieldBits);
  return BuildTable();
}

bool PrefixTable::ReadLengthsDelta(BitReader& bits) {
  // 0: same; 10: +1; 1100: -1; 1101: +2; 111 and 4 bits: that length. A step
  // out of 0 to 16 wraps to a huge length, which BuildTable rejects.
  std::uint32_t length = bits.ReadBits(4);
  lengths_[0] = length;
  for (std::uint32_t s = 1; s < symbolCount_; ++s) {
    if (bits.ReadFlag() != 0) {
      if (bits.ReadFlag() == 0) {
        length += 1;
      } else if (bits.ReadFlag() != 0) {
        length = bits.ReadBits(4);
      } else if (bits.ReadFlag() != 0) {
        length += 2;
      } else {
        length -= 1;
      }
    }
    lengths_[s] = length;
  }
  return BuildTable();
}

bool PrefixTable::ReadLengthsPreCoded(BitReader& bits, const PrefixTable& preCode) {
  std::uint32_t s = 0;
  while (s < symbolCount_) {
    std::uint32_t symbol = preCode.ReadSymbol(bits);
    if (symbol < 16) {
      lengths_[s++] = symbol;
      continue;
    }
    std::uint32_t run;
    std::uint32_t value = 0;
    if (symbol == 16) {
      run = bits.ReadBits(2) + 3;
      // A repeat with nothing before it has no length to repeat: damaged.
      if (s == 0) return false;
      value = lengths_[s - 1];
    } else if (symbol == 17) {
      run = bits.ReadBits(3) + 3;
    } else {
      run = bits.ReadBits(7) + 11;
    }
    // A run past the last symbol stops there.
    std::uint32_t stop = std::min(symbolCount_, s + run);
    while (s < stop) lengths_[s++] = value;
  }
  return BuildTable();
}

}  // namespace lbx
