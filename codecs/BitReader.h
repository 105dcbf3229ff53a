// The bit reader every decoder reads its packed stream through.
//
// The format's bit order is word-based: the packed bytes are taken four at a
// time as a little-endian 32-bit number whose bits run from bit 31 down to bit
// 0. So for 12 34 56 78 the first 8 bits are 0x78, not 0x12.
//
// Why it is fast: the reader keeps the next 32 stream bits ready in `window_`,
// so any field or prefix code of up to 32 bits is one peek and one Skip, and a
// Skip is one 64-bit load, a byte swap and a shift. The buffer holds the words
// with their bytes turned into stream order (most significant first), so the
// stream is a plain big-endian byte string there: any 64 bits from any byte on
// are one load. The buffer is refilled only when the position reaches word
// kRefillIndex, once per 16352 bytes; the last eight words of a fill are moved
// to the front so that the look-ahead of every load always exists.
//
// Invariants between calls: offset_ is 0 to 31, index_ is 0 to kRefillIndex - 1,
// and window_ == the 32 bits starting `offset_` bits into word index_.
//
// Where the entry's data end: a fill that comes up short marks the end, and the
// bytes behind it read as zeros. A sound stream takes in no more than its data
// and a few bytes a coder may read ahead (up to 4 of a range decoder's last
// normalisation after an encoder's shorter flush, up to 3 more when the data
// end within a word); a decoder that goes on past them is decoding nothing but
// zeros, and would do so for as long as its entry's unpacked size claims. So
// the reader moves the data up within the buffer until the end of that
// allowance (kReadAheadBytes behind the data) falls on its refill point: the
// refill, which the hot path tests for anyway, is where the overrun shows, and
// it ends the entry as damaged data (28080 in the result code given to Reset).
// Nothing is tested per field or symbol.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

#include "codecs/PackedSource.h"
#include "startup/ResultCode.h"

namespace lbx {

class BitReader {
 public:
  static constexpr std::uint32_t kWordCount = 4096;
  static constexpr std::uint32_t kRefillIndex = 4088;                              // refill when index reaches this word
  static constexpr std::uint32_t kKeptWords = kWordCount - kRefillIndex;           // 8 words carried to the front
  static constexpr std::uint32_t kFillBytes = kWordCount * 4;                      // 16384, read by Reset
  static constexpr std::uint32_t kRefillBytes = (kWordCount - kKeptWords) * 4;     // 16352, read by a refill
  // A sound stream takes in fewer than this many bytes past the end of the
  // entry's data; having taken in all of them is damage.
  static constexpr std::uint32_t kReadAheadBytes = 8;

  BitReader() = default;
  BitReader(const BitReader&) = delete;
  BitReader& operator=(const BitReader&) = delete;

  // The source the following Reset and refills read from (not owned).
  void Attach(PackedSource* source) { source_ = source; }
  PackedSource* Source() const { return source_; }

  // Fills the whole buffer from the source and starts at its first bit. Each
  // decoder calls this at the start of each entry, before reading anything;
  // reading past the end of the entry's data sets 28080 in *result (unless a
  // failure is already there). result may be null where nobody is told.
  void Reset(ResultCode* result);
  // For readers of bits alone, who need no report (the packer's checks, tests
  // of the reader itself); a decoder always passes its result.
  void Reset() { Reset(nullptr); }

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
  // object (the LZ decoder's fast loop, raw blocks): the buffer in stream
  // order, and the position as bits from its start. A loop may read the
  // buffer's kWordCount * 4 bytes and hands back a position of at most
  // kRefillIndex words; SetBitPosition then refills exactly where Skip would
  // have.
  const std::uint8_t* StreamBytes() const { return bytes_; }
  // The 64 stream bits from byte `at` on, the first one as bit 63.
  static std::uint64_t Load64(const std::uint8_t* at) {
    std::uint64_t value;
    std::memcpy(&value, at, 8);
    if constexpr (std::endian::native == std::endian::little) value = __builtin_bswap64(value);
    return value;
  }
  std::uint32_t BitPosition() const { return index_ * 32 + offset_; }
  void SetBitPosition(std::uint32_t position) {
    index_ = position >> 5;
    offset_ = position & 31;
    if (index_ == kRefillIndex) [[unlikely]] Refill();
    LoadWindow();
  }

 private:
  void LoadWindow() {
    // Two neighbouring words; index_ + 1 <= kRefillIndex < kWordCount.
    window_ = static_cast<std::uint32_t>((Load64(bytes_ + index_ * 4) << offset_) >> 32);
  }

  // Moves the kept words to the front and reads the next kRefillBytes behind them.
  void Refill();
  // Reads up to byteCount bytes into the buffer from word firstWord on, to the
  // buffer's end; a short read marks the end of the data and zeroes the rest.
  void Fill(std::uint32_t firstWord, std::uint32_t byteCount);
  // Once the end is known: moves the buffer's contents up so that the end's
  // allowance ends exactly at the refill point, or reports the overrun when
  // the position has already passed it.
  void PlaceEnd();
  // Puts freshly read words into stream order: each little-endian word's bytes
  // reversed, so that the most significant comes first.
  void ToStreamOrder(std::uint32_t firstWord, std::uint32_t count);

  alignas(16) std::uint8_t bytes_[kWordCount * 4] = {};
  PackedSource* source_ = nullptr;
  ResultCode* result_ = nullptr;
  // The source has delivered its last byte: the stream may be read up to
  // buffer byte limit_ (the data's end plus kReadAheadBytes), not including it.
  bool ended_ = false;
  bool overrun_ = false;
  std::int64_t limit_ = 0;
  std::uint32_t window_ = 0;
  std::uint32_t offset_ = 0;
  std::uint32_t index_ = 0;
};

}  // namespace lbx
