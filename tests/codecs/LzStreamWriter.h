// Builds LZ streams for tests, from the writing side: block headers with their
// code tables in each of the three transmissions, main symbols of every kind
// (the writer keeps the repeat distances as the format does), and raw blocks
// with range-coded bytes and delta channels. It also keeps the output the
// stream must decode to.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "BitWriter.h"
#include "PrefixCodeWriter.h"
#include "RangeEncoder.h"
#include "codecs/filters/DeltaState.h"
#include "codecs/lz/LzTables.h"
#include "codecs/lz/RawBlockCoder.h"

namespace lbx::test {

// A mistake in a test's stream, not in the decoder: stop at once (also in
// release builds, where assert is gone).
inline void WriterCheck(bool condition, const char* what) {
  if (!condition) {
    std::fprintf(stderr, "LzStreamWriter: %s\n", what);
    std::abort();
  }
}

struct CodeBlockOptions {
  std::vector<std::uint32_t> mainA = FlatLengths(311);
  std::vector<std::uint32_t> mainB = {};  // two-table mode when not empty
  std::uint32_t switchSymbol = 255;
  std::vector<std::uint32_t> lengths = FlatLengths(25);
  std::vector<std::uint32_t> distances = FlatLengths(54);
  std::vector<std::uint32_t> lowBits = {};  // extended distances when not empty
  std::uint32_t lowBitsWidth = 4;
  bool deltaLengths = false;  // one-table mode: the delta transmission instead of the pre-code
};

class LzStreamWriter {
 public:
  explicit LzStreamWriter(std::uint32_t windowSize, std::vector<std::uint8_t> history = {})
      : expected(std::move(history)), historySize_(expected.size()), slots_(&SelectDistanceSlots(windowSize)) {}

  // What the stream decodes to (without the history of a solid entry).
  std::vector<std::uint8_t> Output() const {
    return std::vector<std::uint8_t>(expected.begin() + static_cast<std::ptrdiff_t>(historySize_), expected.end());
  }
  std::vector<std::uint8_t> Bytes() const { return stream.Bytes(); }
  const DistanceSlots& Slots() const { return *slots_; }

  void FilterHeaderE8() { stream.PutLe(kE8Flag, 2); }

  void BeginCodeBlock(const CodeBlockOptions& options) {
    options_ = options;
    block_ = BitWriter();
    symbols_ = 0;
    mainA_ = PrefixCodeWriter(options.mainA);
    mainB_ = PrefixCodeWriter(options.mainB);
    lengths_ = PrefixCodeWriter(options.lengths);
    distances_ = PrefixCodeWriter(options.distances);
    lowBits_ = PrefixCodeWriter(options.lowBits);
    previous_ = options.switchSymbol;
  }

  // Writes the header with the number of symbols written (or the one given),
  // then the symbols.
  void EndBlock(std::int64_t symbolCount = -1) {
    const PrefixCodeWriter preCode(TestPreCodeLengths());
    const CodeBlockOptions& o = options_;
    stream.Put(0, 1);
    stream.Put(static_cast<std::uint32_t>(symbolCount >= 0 ? symbolCount : symbols_), 15);
    stream.Put(o.lowBits.empty() ? 0 : 1, 1);
    if (!o.lowBits.empty()) {
      stream.Put(o.lowBitsWidth, 4);
      PutLengthsFixed(stream, o.lowBits, o.lowBitsWidth);
    }
    const bool twoTables = !o.mainB.empty();
    stream.Put(twoTables ? 1 : 0, 1);
    if (twoTables) {
      stream.Put(o.switchSymbol, 9);
      PutLengthsFixed(stream, preCode.Lengths(), 4);
      PutLengthsPreCoded(stream, o.mainA, preCode);
      PutLengthsPreCoded(stream, o.mainB, preCode);
      PutLengthsDelta(stream, o.lengths);
      PutLengthsDelta(stream, o.distances);
    } else if (!o.deltaLengths) {
      stream.Put(0, 1);
      PutLengthsFixed(stream, preCode.Lengths(), 4);
      PutLengthsPreCoded(stream, o.mainA, preCode);
      PutLengthsPreCoded(stream, o.lengths, preCode);
      PutLengthsPreCoded(stream, o.distances, preCode);
    } else {
      stream.Put(1, 1);
      PutLengthsDelta(stream, o.mainA);
      PutLengthsDelta(stream, o.lengths);
      PutLengthsDelta(stream, o.distances);
    }
    stream.Append(block_);
  }

  void Literal(std::uint8_t value) {
    PutMain(value);
    expected.push_back(value);
  }

  // A match in the shortest form the format has for it.
  void Match(std::uint32_t length, std::uint32_t distance) {
    if (length == 2 && distance <= 256) {
      const std::uint32_t i = Find(kShort2Base, kShort2Bits, 8, distance - 1);
      PutMain(262 + i);
      block_.Put(distance - 1 - kShort2Base[i], kShort2Bits[i]);
    } else if (length == 3 && distance <= 32768) {
      const std::uint32_t i = Find(kShort3Base, kShort3Bits, 16, distance - 1);
      PutMain(270 + i);
      block_.Put(distance - 1 - kShort3Base[i], kShort3Bits[i]);
    } else {
      LongMatch(length, distance);
      return;
    }
    Copy(length, distance);
  }

  // Symbols 286 to 310 with a distance slot.
  void LongMatch(std::uint32_t length, std::uint32_t distance, bool escape = false) {
    WriterCheck(length >= 4, "long match below length 4");
    if (!escape && length <= 259) {
      const std::uint32_t i = Find(kLengthBase, kLengthBits, 24, length - 4);
      PutMain(286 + i);
      block_.Put(length - 4 - kLengthBase[i], kLengthBits[i]);
    } else {
      WriterCheck(length >= 257 && length <= 16640, "escaped length out of range");
      PutMain(310);
      block_.Put(length - 257, 14);
    }
    PutDistance(distance);
    Copy(length, distance);
  }

  // Symbols 258 to 261.
  void Rep(std::uint32_t index, std::uint32_t length, bool escape = false) {
    const std::uint32_t distance = reps_[index];
    PutMain(258 + index);
    const std::uint32_t bonus = distance > 32767 ? 1 : 0;
    if (!escape && length >= 2 + bonus && length - 2 - bonus < 224 + 32) {
      const std::uint32_t i = Find(kLengthBase, kLengthBits, 24, length - 2 - bonus);
      lengths_.Put(block_, i);
      block_.Put(length - 2 - bonus - kLengthBase[i], kLengthBits[i]);
    } else {
      WriterCheck(length >= 257 && length <= 16640, "escaped length out of range");
      lengths_.Put(block_, 24);
      block_.Put(length - 257, 14);
    }
    lastRepLength_ = length;
    lastRepDistance_ = distance;
    Copy(length, distance);
  }

  void LastRep() {
    PutMain(256);
    Copy(lastRepLength_, lastRepDistance_);
  }

  void LastDistanceByte() {
    PutMain(257);
    expected.push_back(expected[expected.size() - lastDistance_]);
  }

  // Any main symbol, with nothing after it (for damaged streams).
  void Symbol(std::uint32_t symbol) { PutMain(symbol); }
  // A distance slot with zero extra bits, whatever the window's slot count.
  void DistanceSlot(std::uint32_t slot) {
    distances_.Put(block_, slot);
    block_.Put(0, slots_->extraBits[slot]);
  }
  BitWriter& BlockBits() { return block_; }

  // A raw block that decodes to `output`: residuals through the delta
  // channels, then range-coded under the model channels.
  void RawBlock(std::uint32_t sampleKind, std::int32_t deltaMode, std::uint32_t deltaChannels,
                std::uint32_t modelChannels, const std::vector<std::uint8_t>& output) {
    std::vector<std::uint8_t> x = output;
    DeltaState states[4];
    if (sampleKind == 0) {
      for (DeltaState& s : states) s.ByteReset(deltaMode, DeltaState::kStartMask);
      const std::size_t whole = x.size() - x.size() % deltaChannels;
      for (std::size_t i = 0; i < whole; ++i) {
        DeltaState& s = states[i % deltaChannels];
        const std::uint8_t y = output[i];
        x[i] = s.mode == 0 ? y : static_cast<std::uint8_t>(s.previousBytes[s.mode - 1] - y);
        s.ByteStep4(x[i]);
      }
    } else {
      states[0].WordReset(deltaMode, DeltaState::kStartMask);
      for (std::size_t i = 0; i + 1 < x.size(); i += 2) {
        DeltaState& s = states[0];
        const std::uint16_t y = static_cast<std::uint16_t>(output[i] | (output[i + 1] << 8));
        const std::uint16_t r = static_cast<std::uint16_t>(s.previousWords[s.mode] - y);
        x[i] = static_cast<std::uint8_t>(r);
        x[i + 1] = static_cast<std::uint8_t>(r >> 8);
        s.WordStep(r);
      }
    }

    stream.Put(1, 1);
    stream.Put(sampleKind, 1);
    stream.Put(static_cast<std::uint32_t>(deltaMode), 3);
    stream.Put(deltaChannels - 1, 2);
    stream.Put(modelChannels - 1, 2);
    stream.Put(static_cast<std::uint32_t>(output.size()), 15);
    RangeEncoder encoder;
    std::vector<FrequencyModelWriter> models(4, FrequencyModelWriter(256, 8, 4096));
    const std::size_t whole = x.size() - x.size() % modelChannels;
    for (std::size_t i = 0; i < whole; ++i) models[i % modelChannels].Encode(encoder, x[i]);
    encoder.Finish();
    encoder.WriteTo(stream);
    for (std::size_t i = whole; i < x.size(); ++i) stream.PutByte(x[i]);
    expected.insert(expected.end(), output.begin(), output.end());
  }

  BitWriter stream;
  std::vector<std::uint8_t> expected;  // history and output

 private:
  static constexpr std::uint32_t kE8Flag = 2;
  static constexpr std::uint32_t kMaxBlockSymbols = 32767;

  template <typename Base, typename Bits>
  static std::uint32_t Find(const Base* base, const Bits* bits, std::uint32_t n, std::uint32_t value) {
    for (std::uint32_t i = 0; i < n; ++i) {
      if (value >= base[i] && value - base[i] < (1u << bits[i])) return i;
    }
    WriterCheck(false, "value has no code");
    return 0;
  }

  void PutMain(std::uint32_t symbol) {
    // The header's count has 15 bits: a long run of symbols takes more blocks.
    if (symbols_ == kMaxBlockSymbols) {
      EndBlock();
      BeginCodeBlock(options_);
    }
    const bool useB = !options_.mainB.empty() && previous_ > options_.switchSymbol;
    (useB ? mainB_ : mainA_).Put(block_, symbol);
    previous_ = symbol;
    ++symbols_;
  }

  void PutDistance(std::uint32_t distance) {
    const std::uint32_t value = distance - 1;
    std::uint32_t slot = 0;
    while (slot + 1 < slots_->slotCount && slots_->base[slot + 1] <= value) ++slot;
    distances_.Put(block_, slot);
    const std::uint32_t extra = value - slots_->base[slot];
    const std::uint32_t bits = slots_->extraBits[slot];
    if (!options_.lowBits.empty() && bits >= 4) {
      block_.Put(extra >> 4, bits - 4);
      lowBits_.Put(block_, extra & 15);
    } else {
      block_.Put(extra, bits);
    }
  }

  void Copy(std::uint32_t length, std::uint32_t distance) {
    WriterCheck(distance >= 1 && distance <= expected.size(), "distance before the first byte");
    for (std::uint32_t k = 0; k < length; ++k) expected.push_back(expected[expected.size() - distance]);
    reps_[3] = reps_[2];
    reps_[2] = reps_[1];
    reps_[1] = reps_[0];
    reps_[0] = distance;
    lastDistance_ = distance;
  }

  std::size_t historySize_;
  const DistanceSlots* slots_;
  CodeBlockOptions options_;
  BitWriter block_;
  std::uint32_t symbols_ = 0;
  PrefixCodeWriter mainA_, mainB_, lengths_, distances_, lowBits_;
  std::uint32_t previous_ = 0;
  std::uint32_t reps_[4] = {};
  std::uint32_t lastRepLength_ = 0;
  std::uint32_t lastRepDistance_ = 0;
  std::uint32_t lastDistance_ = 0;
};

}  // namespace lbx::test
