// Building prefix-code lookups from code lengths, and the three ways block
// headers transmit code lengths.
#include "codecs/PrefixTable.h"

#include <algorithm>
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
  lookup_.reset(new (std::nothrow) std::uint16_t[tableSize_]());
  if (!lengths_ || !lookup_) return kResultNoMemory;
  return kResultOk;
}

bool PrefixTable::BuildTable() {
  std::uint32_t count[kMaxCodeLength + 1] = {};
  for (std::uint32_t s = 0; s < symbolCount_; ++s) {
    std::uint32_t length = lengths_[s];
    if (length > kMaxCodeLength) return false;
    ++count[length];
  }

  // A complete code (the sound case) whose longest code is shorter than
  // bitWidth decodes the same from a table only as wide as that code: every
  // entry of the wide table would repeat the entry of its shorter prefix. The
  // narrow table is filled in a fraction of the time, which counts because a
  // table is rebuilt for every block. The sum is exact in 32 bits here.
  std::uint32_t longest = 0;
  std::uint32_t kraft = 0;
  for (std::uint32_t length = 1; length <= kMaxCodeLength; ++length) {
    if (count[length] == 0) continue;
    longest = length;
    kraft += count[length] << (kMaxCodeLength - length);
  }
  if (kraft == (1u << kMaxCodeLength) && longest <= bitWidth_) {
    std::uint32_t position = 0;
    std::uint32_t offsets[kMaxCodeLength + 1];
    for (std::uint32_t length = 1; length <= longest; ++length) {
      offsets[length] = position;
      position += count[length] << (longest - length);
    }
    for (std::uint32_t s = 0; s < symbolCount_; ++s) {
      const std::uint32_t length = lengths_[s];
      if (length == 0) continue;
      const std::uint32_t first = offsets[length];
      const std::uint32_t span = 1u << (longest - length);
      std::fill(lookup_.get() + first, lookup_.get() + first + span,
                static_cast<std::uint16_t>((length << kLengthShift) | s));
      offsets[length] = first + span;
    }
    shift_ = 32 - longest;
    return true;
  }
  shift_ = 32 - bitWidth_;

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
