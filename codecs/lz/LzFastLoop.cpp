// The inner loop of the LZ decoder: main symbols with everything that changes
// per symbol in registers.
//
// Why it is fast: DecodeSymbol keeps the bit position in the BitReader and the
// write position in the window object; every byte stored into the window may
// alias them, so the compiler reloads and stores them around each store. Here
// the bit position is a 64-bit buffer (next bit at bit 63) with a count, the
// write position is a local that also stands for the decoded count, and the
// object fields are written back once when the loop ends. Matches copy in
// whole 16-byte pieces (MatchCopy.h) instead of calling memcpy.
//
// The loop only runs where nothing but symbols can happen, so it needs no test
// of the slow cases inside:
//   - the write position stays at least kFastWindowMargin bytes before the
//     window end, so no literal or match of up to kLzMaxMatchLength bytes (nor
//     the slop its copy saves and restores) can reach it and flush;
//   - it stops at the block end, at the entry end and at the decoded count of
//     the next progress report, the points at which the outer loop does its
//     work between steps;
//   - it reads at most kBytesPerStep bytes per step and stops that many bytes
//     before the bit reader's refill point, which the outer loop then crosses
//     through the BitReader itself.
// Damaged data ends in the same DamagedIf checks as in DecodeSymbol.
#include <cstring>

#include "codecs/DamagedData.h"
#include "codecs/MatchCopy.h"
#include "codecs/lz/LzDecoder.h"

namespace lbx {

namespace {

constexpr std::uint32_t kLzMaxMatchLength = (1u << kLzEscapeLengthBits) - 1 + kLzEscapeLengthBase;  // 16640
// A match may leave its copy slop behind it; it must stay inside the window.
constexpr std::uint32_t kFastWindowMargin = kLzMaxMatchLength + kMatchCopySlop + 1;
// A step refills at most three times (7 bytes each), and each refill loads 8
// bytes: the loop stops this far before the reader's refill point.
constexpr std::uint32_t kBytesPerStep = 3 * 7 + 8;

// The bit reader's stream position in registers, refilled a byte at a time
// from the reader's buffer in stream order: one load tops the buffer up to 56
// to 63 valid bits, enough for a match's length field, distance symbol and
// distance bits together, or for three literals. Bits below the `count` valid
// ones are the stream's next bits or 0, so a refill can OR over them.
struct RegisterBits {
  const std::uint8_t* bytes;
  const std::uint8_t* in;  // the byte after the valid bits
  std::uint64_t buffer;    // the next bit is bit 63
  std::uint32_t count;     // valid bits in buffer, 0 to 63

  void Start(const BitReader& reader) {
    bytes = reader.StreamBytes();
    const std::uint32_t position = reader.BitPosition();
    buffer = BitReader::Load64(bytes + (position >> 3)) << (position & 7);
    count = 56 - (position & 7);
    in = bytes + (position >> 3) + 7;
  }
  std::uint32_t Position() const { return static_cast<std::uint32_t>(in - bytes) * 8 - count; }

  // At least 56 valid bits afterwards, without a branch.
  void Refill() {
    buffer |= BitReader::Load64(in) >> count;
    in += (63 - count) >> 3;
    count |= 56;
  }
  void Consume(std::uint32_t n) {
    buffer <<= n;
    count -= n;
  }
  // An n-bit field, n from 0 to 32 (two shifts, so that 0 bits is 0).
  std::uint32_t Bits(std::uint32_t n) {
    const std::uint32_t value = static_cast<std::uint32_t>((buffer >> 1) >> (63 - n));
    Consume(n);
    return value;
  }
  // A symbol of `table`, whose first level the loop keeps in a register. The
  // loop only runs on tables with a first level of kPrimaryBits.
  std::uint32_t Symbol(const PrefixTable& table, const std::uint16_t* lookup) {
    std::uint32_t entry = lookup[buffer >> (64 - PrefixTable::kPrimaryBits)];
    if (entry < PrefixTable::kLinkLimit) [[unlikely]] entry = table.LongEntry(static_cast<std::uint32_t>(buffer >> 32));
    Consume(entry >> PrefixTable::kLengthShift);
    return entry & (PrefixTable::kMaxSymbols - 1);
  }
};

}  // namespace

LzDecoder::FastResult LzDecoder::DecodeFast(BitReader& reader) {
  // Two copies of the loop: in one-table mode the table never changes, so that
  // loop carries neither the previous symbol nor a second table.
  return twoTables_ ? DecodeFastWith<true>(reader) : DecodeFastWith<false>(reader);
}

template <bool kTwoTables>
LzDecoder::FastResult LzDecoder::DecodeFastWith(BitReader& reader) {
  WindowOutput& out = output_;
  const std::uint32_t windowSize = out.windowSize;
  const std::uint32_t startPos = out.writePos;
  constexpr std::uint32_t kInLimit = BitReader::kRefillIndex * 4 - kBytesPerStep;
  if (windowSize - startPos <= kFastWindowMargin || (reader.BitPosition() >> 3) + 7 > kInLimit ||
      blockSymbolsLeft_ == 0 || *context_->result != kResultOk || !mainA_.HasPrimaryLevel() ||
      (twoTables_ && !mainB_.HasPrimaryLevel()) || !lengths_.HasPrimaryLevel() || !distances_.HasPrimaryLevel() ||
      (extendedDistances_ && !lowBits_.HasPrimaryLevel())) {
    // A result set at the last progress report (a cancel) still lets one
    // step run, as between any two steps: DecodeSymbol takes it.
    return FastResult::kNone;
  }

  // Literals and matches move the decoded count and the write position alike,
  // so the loop keeps only the write position, and one limit on it covers the
  // entry end, the next progress report and the window margin.
  const std::uint64_t decodedAtStart = decoded_;
  const std::uint64_t entryEnd = decodedAtStart + remaining_;
  std::uint64_t limit = out.NextProgressAt();
  if (limit > entryEnd) limit = entryEnd;
  const std::uint64_t windowLimit = decodedAtStart + (windowSize - kFastWindowMargin - startPos);
  if (limit > windowLimit) limit = windowLimit;
  if (decodedAtStart >= limit) return FastResult::kNone;
  // The same limits as window positions (the entry end may lie past the
  // window end; a match is only checked against it).
  const std::size_t posLimit = startPos + static_cast<std::size_t>(limit - decodedAtStart);
  const std::uint64_t posEntryEnd = startPos + (entryEnd - decodedAtStart);

  RegisterBits bits;
  bits.Start(reader);
  const std::uint8_t* const inLimit = bits.bytes + kInLimit;
  std::uint8_t* const window = out.window;
  const std::uint32_t mask = windowSize - 1;
  const std::uint16_t* const lookupA = mainA_.Lookup();
  const std::uint16_t* const lookupB = kTwoTables ? mainB_.Lookup() : lookupA;
  const std::uint32_t switchSymbol = switchSymbol_;
  const std::uint16_t* const lengthLookup = lengths_.Lookup();
  const std::uint16_t* const distanceLookup = distances_.Lookup();
  const std::uint16_t* const lowLookup = lowBits_.Lookup();
  const DistanceSlots& slots = *slots_;
  const bool extended = extendedDistances_;

  std::size_t pos = startPos;
  // Bytes from here on are still the allocation's zeros (the slop of a match
  // copy is put back as it was, so the loop never changes that).
  const std::size_t writtenEnd = out.writtenEnd > startPos ? out.writtenEnd : startPos;
  std::uint32_t symbolsLeft = blockSymbolsLeft_;
  [[maybe_unused]] std::uint32_t previous = previousSymbol_;
  std::uint32_t lastDistance = lastDistance_;
  std::uint32_t lastRepLength = lastRepLength_;
  std::uint32_t lastRepDistance = lastRepDistance_;
  // The repeat distances as a ring: every match shifts a distance in at the
  // front (a repeated one too, which then stands twice), so a match costs one
  // store and a step of the head instead of moving all four.
  std::uint32_t repRing[4] = {repDistances_[0], repDistances_[1], repDistances_[2], repDistances_[3]};
  std::uint32_t repHead = 0;  // repeat distance k is repRing[(repHead + k) & 3]
  FastResult status = FastResult::kDecoded;

  const auto mainSymbol = [&]() {
    std::uint32_t symbol;
    if constexpr (kTwoTables) {
      const bool second = previous > switchSymbol;
      symbol = bits.Symbol(second ? mainB_ : mainA_, second ? lookupB : lookupA);
      previous = symbol;
    } else {
      symbol = bits.Symbol(mainA_, lookupA);
    }
    --symbolsLeft;
    return symbol;
  };

  do {
    bits.Refill();
    std::uint32_t symbol = mainSymbol();

    if (symbol < 256) [[likely]] {
      // Up to three literals on one refill (at most 45 of its 56 bits). The
      // loop's own checks come between them, as between any two steps.
      window[pos++] = static_cast<std::uint8_t>(symbol);
      if (pos >= posLimit || symbolsLeft == 0) break;
      symbol = mainSymbol();
      if (symbol < 256) {
        window[pos++] = static_cast<std::uint8_t>(symbol);
        if (pos >= posLimit || symbolsLeft == 0) break;
        symbol = mainSymbol();
        if (symbol < 256) {
          window[pos++] = static_cast<std::uint8_t>(symbol);
          continue;
        }
      }
    }
    // What follows a match symbol takes at most 48 bits (an escaped length,
    // a distance symbol and 19 distance bits); only the split distance bits
    // of extended distances need one more refill.
    bits.Refill();

    std::uint32_t length;
    std::uint32_t distance;
    if (symbol >= kLzFirstLong) {
      if (symbol == kLzLongEscape) [[unlikely]] {
        length = bits.Bits(kLzEscapeLengthBits) + kLzEscapeLengthBase;
      } else {
        const std::uint32_t i = symbol - kLzFirstLong;
        length = kLengthBase[i] + bits.Bits(kLengthBits[i]) + 4;
      }
      const std::uint32_t slot = bits.Symbol(distances_, distanceLookup);
      if (DamagedIf(context_->result, slot >= slots.slotCount)) {
        status = FastResult::kDamaged;
        break;
      }
      const std::uint32_t extraBits = slots.extraBits[slot];
      std::uint32_t extra;
      if (extended) {
        // Whether the distance bits split (4 extra bits or more) varies from
        // match to match and would be guessed wrong often, so both forms are
        // worked out and the low symbol's code is consumed only for a split.
        bits.Refill();
        const bool split = extraBits >= 4;
        const std::uint32_t high = bits.Bits(split ? extraBits - 4 : extraBits);
        std::uint32_t entry = lowLookup[bits.buffer >> (64 - PrefixTable::kPrimaryBits)];
        if (entry < PrefixTable::kLinkLimit) [[unlikely]] {
          entry = lowBits_.LongEntry(static_cast<std::uint32_t>(bits.buffer >> 32));
        }
        bits.Consume((entry >> PrefixTable::kLengthShift) & (0u - static_cast<std::uint32_t>(split)));
        extra = split ? (high << 4) + (entry & (PrefixTable::kMaxSymbols - 1)) : high;
      } else {
        extra = bits.Bits(extraBits);
      }
      distance = slots.base[slot] + extra + 1;
    } else if (symbol >= kLzFirstShort3) {
      const std::uint32_t i = symbol - kLzFirstShort3;
      length = 3;
      distance = kShort3Base[i] + bits.Bits(kShort3Bits[i]) + 1;
    } else if (symbol >= kLzFirstShort2) {
      const std::uint32_t i = symbol - kLzFirstShort2;
      length = 2;
      distance = kShort2Base[i] + bits.Bits(kShort2Bits[i]) + 1;
    } else if (symbol >= kLzFirstRepeat) {
      lastRepDistance = repRing[(repHead + symbol - kLzFirstRepeat) & 3];
      const std::uint32_t t = bits.Symbol(lengths_, lengthLookup);
      if (t == kLzRepeatEscape) [[unlikely]] {
        length = bits.Bits(kLzEscapeLengthBits) + kLzEscapeLengthBase;
      } else {
        length = kLengthBase[t] + bits.Bits(kLengthBits[t]) + 2 + (lastRepDistance > 32767 ? 1 : 0);
      }
      lastRepLength = length;
      distance = lastRepDistance;
    } else if (symbol == kLzLastRepeatMatch) {
      length = lastRepLength;
      distance = lastRepDistance;
    } else {
      // One byte from the last distance; the repeat distances stay.
      if (DamagedIf(context_->result, lastDistance == 0)) {
        status = FastResult::kDamaged;
        break;
      }
      window[pos] = window[(pos - lastDistance) & mask];
      ++pos;
      continue;
    }

    if (DamagedIf(context_->result, distance == 0 || length > posEntryEnd - pos)) {
      status = FastResult::kDamaged;
      break;
    }
    lastDistance = distance;
    repHead = (repHead - 1) & 3;
    repRing[repHead] = distance;
    // The distance as it lands in the ring (1 to windowSize); the write and
    // its slop never reach the window end here, only the source may lie
    // behind the window start.
    const std::uint32_t ringDistance = ((distance - 1) & mask) + 1;
    if (ringDistance <= pos) [[likely]] {
      CopyMatchWithSlop(window + pos, ringDistance, length, pos + length >= writtenEnd);
    } else {
      // The source starts behind the window start, at the window end, ahead
      // of the match in memory: copied forward, no piece reads a byte that an
      // earlier one wrote. Where the source runs on into the window start, lies
      // less than a piece ahead, or pieces would read past the window end,
      // byte by byte.
      const std::size_t source = pos + windowSize - ringDistance;
      if (source >= pos + 16 && source + length + kMatchCopySlop <= windowSize) {
        CopyAheadWithSlop(window + pos, window + source, length, pos + length >= writtenEnd);
      } else {
        for (std::uint32_t i = 0; i < length; ++i) window[pos + i] = window[(pos + i - distance) & mask];
      }
    }
    pos += length;
  } while (pos < posLimit && symbolsLeft != 0 && bits.in <= inLimit);

  reader.SetBitPosition(bits.Position());
  out.writePos = static_cast<std::uint32_t>(pos);
  out.writtenEnd = static_cast<std::uint32_t>(pos > writtenEnd ? pos : writtenEnd);
  const std::uint64_t decoded = pos - startPos;
  remaining_ -= decoded;
  decoded_ = decodedAtStart + decoded;
  blockSymbolsLeft_ = symbolsLeft;
  if constexpr (kTwoTables) previousSymbol_ = previous;  // only two-table mode reads it
  lastDistance_ = lastDistance;
  lastRepLength_ = lastRepLength;
  lastRepDistance_ = lastRepDistance;
  for (std::uint32_t k = 0; k < 4; ++k) repDistances_[k] = repRing[(repHead + k) & 3];
  return status;
}

}  // namespace lbx
