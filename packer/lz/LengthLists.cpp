// Delta and pre-coded transmission of code lengths.
#include "packer/lz/LengthLists.h"

#include "packer/lz/PrefixCodeBuilder.h"

namespace lbx {

namespace {

// Runs in a list become these three symbols, while symbols 0 to 15 stand for a length itself. Each
// needs its own width in kPreCodeExtraBits, because Bits and WriteTokens look the extra field up
// by symbol.
constexpr std::uint32_t kRepeatPrevious = 16;
constexpr std::uint32_t kShortZeros = 17;
constexpr std::uint32_t kLongZeros = 18;

// Cost of one step in WriteDeltaList, so the branches of both must stay in step. From 5, a 5 costs
// 1 bit, a 6 costs 2, a 4 or 7 costs 4, and a 9 costs 3 + 4 = 7.
std::uint32_t DeltaStepBits(std::uint32_t previous, std::uint32_t length) {
  if (length == previous) return 1;
  if (length == previous + 1) return 2;
  if (length + 1 == previous || length == previous + 2) return 4;
  return 7;
}

}  // namespace

std::uint32_t DeltaListBits(const std::uint8_t* lengths, std::uint32_t count) {
  std::uint32_t bits = 4;
  for (std::uint32_t s = 1; s < count; ++s) bits += DeltaStepBits(lengths[s - 1], lengths[s]);
  return bits;
}

void WriteDeltaList(LzBitWriter& out, const std::uint8_t* lengths, std::uint32_t count) {
  // The first length has no predecessor and is read unconditionally, so the list needs at least
  // one entry.
  out.Put(lengths[0], 4);
  for (std::uint32_t s = 1; s < count; ++s) {
    const std::uint32_t previous = lengths[s - 1];
    const std::uint32_t length = lengths[s];
    if (length == previous) {
      out.Put(0, 1);
    } else if (length == previous + 1) {
      out.Put(0b10, 2);
    } else if (length + 1 == previous) {
      out.Put(0b1100, 4);
    } else if (length == previous + 2) {
      out.Put(0b1101, 4);
    } else {
      out.Put(0b111, 3);
      // The length itself goes out here, not a difference, so it has to fit in 4 bits.
      out.Put(length, 4);
    }
  }
}

void TokenizeLengths(const std::uint8_t* lengths, std::uint32_t count, std::vector<PreCodeToken>& tokens) {
  std::uint32_t s = 0;
  while (s < count) {
    const std::uint8_t length = lengths[s];
    std::uint32_t run = 1;
    while (s + run < count && lengths[s + run] == length) ++run;
    if (length == 0) {
      // The last run of zeros before the end of the list may claim more than
      // there are: the decoder stops at the last symbol, whatever the run says.
      const bool last = s + run == count;
      std::uint32_t left = run;
      while (left >= 11) {
        // A run of 150 zeros inside a list gives 138 (extra 127), then 12 (extra 1). With 140, the
        // 2 left over become plain zero symbols.
        const std::uint32_t n = left < 138 ? left : 138;
        tokens.push_back({kLongZeros, static_cast<std::uint8_t>(last && left <= 138 ? 127 : n - 11)});
        left -= n;
      }
      if (left >= 3) {
        tokens.push_back({kShortZeros, static_cast<std::uint8_t>(left - 3)});
        left = 0;
      }
      while (left-- != 0) tokens.push_back({0, 0});
    } else {
      tokens.push_back({length, 0});
      // The length goes out once before any repeat, as symbol 16 copies what precedes it. Nine 5s
      // become 5, a repeat of 6 (extra 3), 5, 5.
      std::uint32_t left = run - 1;
      while (left >= 3) {
        const std::uint32_t n = left < 6 ? left : 6;
        tokens.push_back({kRepeatPrevious, static_cast<std::uint8_t>(n - 3)});
        left -= n;
      }
      while (left-- != 0) tokens.push_back({length, 0});
    }
    s += run;
  }
}

// Codes fit just the tokens counted here, so Bits and WriteTokens must be given the same list.
void PreCode::Build(const std::vector<PreCodeToken>& tokens) {
  std::uint32_t frequencies[kPreCodeSymbols] = {};
  for (const PreCodeToken& token : tokens) ++frequencies[token.symbol];
  BuildCodeLengths(frequencies, kPreCodeSymbols, kPreCodeLimit, lengths);
  CanonicalCodes(lengths, kPreCodeSymbols, codes);
}

std::uint32_t PreCode::Bits(const std::vector<PreCodeToken>& tokens) const {
  std::uint32_t bits = kPreCodeSymbols * kPreCodeLengthBits;
  for (const PreCodeToken& token : tokens) bits += lengths[token.symbol] + kPreCodeExtraBits[token.symbol];
  return bits;
}

void PreCode::WriteLengths(LzBitWriter& out) const {
  for (std::uint32_t s = 0; s < kPreCodeSymbols; ++s) out.Put(lengths[s], kPreCodeLengthBits);
}

void PreCode::WriteTokens(LzBitWriter& out, const std::vector<PreCodeToken>& tokens) const {
  for (const PreCodeToken& token : tokens) {
    out.Put(codes[token.symbol], lengths[token.symbol]);
    // Symbols 0 to 15 have zero extra bits, so this writes nothing for them.
    out.Put(token.extra, kPreCodeExtraBits[token.symbol]);
  }
}

}  // namespace lbx
