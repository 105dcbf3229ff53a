// Builds method-7 streams for tests: the encoding side of every model and
// decision of the decoder, with its own window so that it knows the bytes a
// step produces and the context byte that follows. The tables are written out
// here from the format's description rather than taken from the decoder, so a
// slip in either shows as a stream that does not decode.
#pragma once

#include <cstdint>
#include <vector>

#include "BitWriter.h"
#include "RangeEncoder.h"

namespace lbx::test {

class Method7StreamWriter {
 public:
  static constexpr std::uint32_t kLiteral = 0, kNewMatch = 1, kRepeatMatch = 2, kRepeatedByte = 3;

  explicit Method7StreamWriter(std::uint32_t windowSize) : window_(windowSize, 0), mask_(windowSize - 1) {
    ResetModels();
  }

  // Starts an entry. A solid entry keeps the window, its position and every
  // model; any entry starts its step state afresh. headerBytes is the filter
  // header, when the entry has one.
  void BeginEntry(bool solid, std::vector<std::uint8_t> headerBytes = {}) {
    if (!solid) {
      ResetModels();
      writePos_ = 0;
    }
    prevKind_ = lastKind_ = 0;
    contextByte_ = 0;
    lastRepLength_ = lastRepDistance_ = 0;
    for (std::uint32_t& d : rep_) d = 0;
    lastDistance_ = 1;
    position_ = 0;
    encoder_ = RangeEncoder{};
    header_ = std::move(headerBytes);
    output.clear();
  }

  void Literal(std::uint8_t value) {
    IsMatch(0);
    auto& set = lastKind_ == kLiteral ? literalsA_ : literalsB_;
    std::vector<FrequencyModelWriter>& nibbles = set[contextByte_];
    nibbles[0].Encode(encoder_, value >> 4);
    nibbles[1 + (value >> 4)].Encode(encoder_, value & 15);
    Put(value);
    contextByte_ = value;
    EndStep(kLiteral, 1);
  }

  // A new match; distance 1 and up (distances beyond the window wrap).
  void Match(std::uint32_t length, std::uint32_t distance) {
    IsMatch(1);
    isRepeat_[4 * prevKind_ + lastKind_].Encode(encoder_, 0);
    EncodeLength(matchLength_[lastKind_], matchExtra_[lastKind_], length);
    EncodeDistance(length, distance - 1);
    for (int i = 3; i > 0; --i) rep_[i] = rep_[i - 1];
    rep_[0] = distance - 1;
    Copy(length, distance);
    EndStep(kNewMatch, length);
  }

  // A match at repeat distance q (0 to 3) with a new length.
  void Rep(std::uint32_t q, std::uint32_t length) {
    RepeatCode(q);
    EncodeLength(repeatLength_[lastKind_], repeatExtra_[lastKind_], length);
    const std::uint32_t d = rep_[q];
    for (std::uint32_t i = q; i > 0; --i) rep_[i] = rep_[i - 1];
    rep_[0] = d;
    lastRepLength_ = length;
    lastRepDistance_ = d;
    Copy(length, d + 1);
    EndStep(kRepeatMatch, length);
  }

  // The last repeat match again (repeat code 5); copies nothing before any Rep.
  void LastRep() {
    RepeatCode(5);
    Copy(lastRepLength_, lastRepDistance_ + 1);
    EndStep(kRepeatMatch, lastRepLength_);
  }

  // One byte from the last distance (repeat code 4).
  void RepeatedByte() {
    RepeatCode(4);
    Put(ByteAt(lastDistance_));
    contextByte_ = ByteAt(lastDistance_);
    EndStep(kRepeatedByte, 1);
  }

  // The packed stream: filter header, then the range coder's bytes.
  std::vector<std::uint8_t> Finish(std::size_t padBytes = 16) {
    encoder_.Finish();
    BitWriter bits;
    for (std::uint8_t b : header_) bits.PutByte(b);
    encoder_.WriteTo(bits);
    return bits.Bytes(padBytes);
  }

  std::uint32_t ContextByte() const { return contextByte_; }
  std::uint32_t LastKind() const { return lastKind_; }

  std::vector<std::uint8_t> output;  // this entry's bytes

 private:
  using Models = std::vector<FrequencyModelWriter>;

  static Models Repeat(std::size_t count, std::uint32_t symbols, std::uint32_t increment, std::uint32_t limit) {
    return Models(count, FrequencyModelWriter(symbols, increment, limit));
  }

  void ResetModels() {
    for (auto* set : {&literalsA_, &literalsB_}) {
      set->assign(256, Repeat(17, 16, set == &literalsA_ ? 1 : 2, 511));
    }
    isMatch_.assign(64, BinaryModelWriter(8, 1023));
    isRepeat_.assign(16, BinaryModelWriter(8, 1023));
    repeatCode_ = Repeat(4, 6, 4, 1023);
    matchLength_ = Repeat(4, 9, 8, 1023);
    repeatLength_ = Repeat(4, 9, 8, 1023);
    // Rows 2 to 8: 2, 4, ..., 128 symbols.
    const std::uint32_t increments[7] = {1, 1, 2, 2, 2, 4, 4};
    for (auto* set : {&matchExtra_, &repeatExtra_}) {
      set->assign(4, {});
      for (Models& rows : *set) {
        for (std::uint32_t r = 2; r <= 8; ++r) rows.emplace_back(1u << (r - 1), increments[r - 2], 255);
      }
    }
    slots_ = Repeat(4, 50, 4, 1023);
    lowBits_ = Repeat(1, 16, 4, 1023);
  }

  void IsMatch(std::uint32_t bit) { isMatch_[16 * prevKind_ + 4 * lastKind_ + (position_ & 3)].Encode(encoder_, bit); }

  void RepeatCode(std::uint32_t q) {
    IsMatch(1);
    isRepeat_[4 * prevKind_ + lastKind_].Encode(encoder_, 1);
    repeatCode_[lastKind_].Encode(encoder_, q);
  }

  void EncodeLength(FrequencyModelWriter& rows, Models& extras, std::uint32_t length) {
    // Row r >= 1 starts at 2 + 2^(r - 1); 257 and up is row 8 at its top plus 14 bits.
    const std::uint32_t capped = length >= 257 ? 257 : length;
    std::uint32_t row = 0;
    while (row < 8 && capped >= 2 + (1u << row)) ++row;
    rows.Encode(encoder_, row);
    if (row >= 2) extras[row - 2].Encode(encoder_, capped - (2 + (1u << (row - 1))));
    if (length >= 257) encoder_.EncodeDirectBits(length - 257, 14);
  }

  void EncodeDistance(std::uint32_t length, std::uint32_t d) {
    std::uint32_t slot = 0, base = 0, bits = 0;
    for (;; ++slot) {
      bits = slot < 4 ? 0 : slot / 2 - 1;
      if (d < base + (1u << bits) || slot == 49) break;
      base += 1u << bits;
    }
    slots_[(length < 5 ? length : 5) - 2].Encode(encoder_, slot);
    const std::uint32_t extra = d - base;
    if (bits < 4) {
      encoder_.EncodeDirectBits(extra, bits);
    } else {
      encoder_.EncodeDirectBits(extra >> 4, bits - 4);
      lowBits_[0].Encode(encoder_, extra & 15);
    }
  }

  std::uint8_t ByteAt(std::uint32_t distance) const { return window_[(writePos_ - distance) & mask_]; }
  void Put(std::uint8_t value) {
    window_[writePos_] = value;
    writePos_ = (writePos_ + 1) & mask_;
    output.push_back(value);
  }
  void Copy(std::uint32_t length, std::uint32_t distance) {
    for (std::uint32_t i = 0; i < length; ++i) Put(ByteAt(distance));
    lastDistance_ = distance;
    contextByte_ = ByteAt(distance);
  }
  void EndStep(std::uint32_t kind, std::uint32_t length) {
    prevKind_ = lastKind_;
    lastKind_ = kind;
    position_ += length;
  }

  std::vector<std::uint8_t> window_;
  std::uint32_t mask_;
  std::uint32_t writePos_ = 0;
  RangeEncoder encoder_;
  std::vector<std::uint8_t> header_;

  std::uint32_t prevKind_ = 0, lastKind_ = 0, contextByte_ = 0;
  std::uint32_t lastRepLength_ = 0, lastRepDistance_ = 0, rep_[4] = {};
  std::uint32_t lastDistance_ = 1, position_ = 0;

  std::vector<Models> literalsA_, literalsB_;
  std::vector<BinaryModelWriter> isMatch_, isRepeat_;
  Models repeatCode_, matchLength_, repeatLength_;
  std::vector<Models> matchExtra_, repeatExtra_;
  Models slots_, lowBits_;
};

}  // namespace lbx::test
