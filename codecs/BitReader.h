// The bit reader every decoder reads its packed stream through.
//
// The format's bit order is word-based: the packed bytes are taken four at a
// time as a little-endian 32-bit number whose bits run from bit 31 down to bit
// 0. So for 12 34 56 78 the first 8 bits are 0x78, not 0x12.
//
// Why it is fast: the reader keeps the next 32 stream bits ready in `window_`,
// so any field or prefix code of up to 32 bits is one peek and one Skip, and a
// Skip is two loads and a funnel shift. The word buffer is refilled only when
// the position reaches word kRefillIndex, once per 16352 bytes; the last eight
// words of a fill are moved to the front so that word[index + 1] (the look-ahead
// of the funnel shift) always exists.
//
// Invariants between calls: offset_ is 0 to 31, index_ is 0 to kRefillIndex - 1,
// and window_ == the 32 bits starting `offset_` bits into words_[index_].
//
// The reader never fails and never checks how many bytes the source delivered:
// words past the end of the entry's data keep what the buffer held before (zero
// after construction). Valid streams only look ahead into them; damaged streams
// end in a decoder error or a CRC mismatch, never outside the buffer.
#pragma once

#include <bit>
#include <cstdint>

#include "codecs/PackedSource.h"

namespace lbx {

class BitReader {
 public:
  static constexpr std::uint32_t kWordCount = 4096;
  static constexpr std::uint32_t kRefillIndex = 4088;                              // refill when index reaches this word
  static constexpr std::uint32_t kKeptWords = kWordCount - kRefillIndex;           // 8 words carried to the front
  static constexpr std::uint32_t kFillBytes = kWordCount * 4;                      // 16384, read by Reset
  static constexpr std::uint32_t kRefillBytes = (kWordCount - kKeptWords) * 4;     // 16352, read by a refill

  BitReader() = default;
  BitReader(const BitReader&) = delete;
  BitReader& operator=(const BitReader&) = delete;

  // The source the following Reset and refills read from (not owned).
  void Attach(PackedSource* source) { source_ = source; }
  PackedSource* Source() const { return source_; }

  // Fills the whole buffer from the source and starts at its first bit. Each
  // decoder calls this at the start of each entry, before reading anything.
  void Reset();

  // The next 32 bits of the stream; the next bit is bit 31.
  std::uint32_t Peek() const { return window_; }

  // Advances by n bits, 0 to 32.
  void Skip(std::uint32_t n) {
    offset_ += n;
    index_ += offset_ >> 5;
    offset_ &= 31;
    if (index_ == kRefillIndex) [[unlikely]] Refill();
    LoadWindow();
  }

  // Reads an n-bit field, most significant bit first. n is 0 to 32; a field of
  // 0 bits is 0 and consumes nothing, which lets callers read "extra bits"
  // fields whose width may be 0 without a branch.
  std::uint32_t ReadBits(std::uint32_t n) {
    std::uint32_t value = static_cast<std::uint32_t>((static_cast<std::uint64_t>(window_) << n) >> 32);
    Skip(n);
    return value;
  }

  // One bit: 1 or 0.
  std::uint32_t ReadFlag() {
    std::uint32_t value = window_ >> 31;
    Skip(1);
    return value;
  }

  std::uint32_t ReadByte() { return ReadBits(8); }

  // For inner loops that keep the position in registers instead of in this
  // object (the LZ decoder's fast loop): the word buffer, and the position as
  // bits from its first word. A loop may read words up to kRefillIndex - 1 and
  // hands back a position of at most kRefillIndex words; SetBitPosition then
  // refills exactly where Skip would have.
  const std::uint32_t* Words() const { return words_; }
  std::uint32_t BitPosition() const { return index_ * 32 + offset_; }
  void SetBitPosition(std::uint32_t position) {
    index_ = position >> 5;
    offset_ = position & 31;
    if (index_ == kRefillIndex) [[unlikely]] Refill();
    LoadWindow();
  }

 private:
  void LoadWindow() {
    // Funnel shift of two neighbouring words; index_ + 1 <= kRefillIndex < kWordCount.
    std::uint64_t pair = (static_cast<std::uint64_t>(words_[index_]) << 32) | words_[index_ + 1];
    window_ = static_cast<std::uint32_t>((pair << offset_) >> 32);
  }

  // Moves the kept words to the front and reads the next kRefillBytes behind them.
  void Refill();
  // Reads up to byteCount bytes into the buffer from word firstWord on.
  std::uint32_t Fill(std::uint32_t firstWord, std::uint32_t byteCount);
  // Turns freshly read bytes into native words (a no-op on little-endian hosts).
  void WordsFromBytes(std::uint32_t first, std::uint32_t count) {
    if constexpr (std::endian::native == std::endian::big) {
      for (std::uint32_t i = first; i < first + count; ++i) {
        std::uint32_t w = words_[i];
        words_[i] = (w >> 24) | ((w >> 8) & 0xFF00u) | ((w << 8) & 0xFF0000u) | (w << 24);
      }
    } else {
      (void)first;
      (void)count;
    }
  }

  alignas(16) std::uint32_t words_[kWordCount] = {};
  PackedSource* source_ = nullptr;
  std::uint32_t window_ = 0;
  std::uint32_t offset_ = 0;
  std::uint32_t index_ = 0;
};

}  // namespace lbx
