// Buffer fills of the bit reader (the cold part; the hot steps are inline).
#include "codecs/BitReader.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace lbx {

void BitReader::Fill(std::uint32_t firstWord, std::uint32_t byteCount) {
  std::uint8_t* const to = bytes_ + firstWord * 4;
  std::int64_t delivered = source_ != nullptr ? source_->ReadPacked(to, byteCount) : 0;
  if (delivered < 0) delivered = 0;  // a volume that cannot be opened: the data end here
  if (delivered > byteCount) delivered = byteCount;
  const std::uint32_t count = static_cast<std::uint32_t>(delivered);
  if (count < byteCount) {
    // The end of the entry's data: what follows reads as zeros, and only the
    // allowance behind it may be read at all.
    std::memset(to + count, 0, kFillBytes - firstWord * 4 - count);
    ended_ = true;
    limit_ = static_cast<std::int64_t>(firstWord) * 4 + count + kReadAheadBytes;
  }
  ToStreamOrder(firstWord, (count + 3) / 4);
}

void BitReader::PlaceEnd() {
  const std::int64_t position = BitPosition();
  if (overrun_ || position >= limit_ * 8) {
    // Damaged data; the buffer's contents no longer matter, only that every
    // position stays inside it.
    overrun_ = true;
    if (result_ != nullptr && *result_ == kResultOk) *result_ = kResultInvalidData;
    return;
  }
  constexpr std::int64_t kRefillByte = kRefillIndex * 4;
  // An end within the last kept words is placed at the next refill.
  if (limit_ > kRefillByte) return;
  // Up by shift bytes: the bytes before the position are no longer needed, and
  // those from the position to the limit (data and zeros) stay in order, with
  // the zeros behind the data as look-ahead after them.
  const std::uint32_t shift = static_cast<std::uint32_t>(kRefillByte - limit_);
  if (shift != 0) {
    std::memmove(bytes_ + shift, bytes_, kFillBytes - shift);
    const std::uint32_t moved = static_cast<std::uint32_t>(position) + shift * 8;
    index_ = moved >> 5;
    offset_ = moved & 31;
    limit_ = kRefillByte;
  }
}

void BitReader::ToStreamOrder(std::uint32_t firstWord, std::uint32_t count) {
  std::uint8_t* p = bytes_ + firstWord * 4;
  std::uint32_t i = 0;
  if constexpr (std::endian::native == std::endian::little) {
#if defined(__SSE2__)
    // Four words at a time: swap the 16-bit halves of each word, then the bytes
    // of each half.
    for (; i + 4 <= count; i += 4, p += 16) {
      __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
      v = _mm_shufflehi_epi16(_mm_shufflelo_epi16(v, 0xB1), 0xB1);
      v = _mm_or_si128(_mm_slli_epi16(v, 8), _mm_srli_epi16(v, 8));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
    }
#endif
  }
  for (; i < count; ++i, p += 4) {
    std::uint32_t word;
    std::memcpy(&word, p, 4);
    if constexpr (std::endian::native == std::endian::little) word = __builtin_bswap32(word);
    std::memcpy(p, &word, 4);
  }
}

void BitReader::Reset(ResultCode* result) {
  result_ = result;
  ended_ = false;
  overrun_ = false;
  Fill(0, kFillBytes);
  index_ = 0;
  offset_ = 0;
  if (ended_) PlaceEnd();
  LoadWindow();
}

void BitReader::Refill() {
  // With the end placed, reaching the refill point is reading past it.
  if (ended_ && BitPosition() >= limit_ * 8) overrun_ = true;
  std::memmove(bytes_, bytes_ + kRefillIndex * 4, kKeptWords * 4);
  index_ -= kRefillIndex;
  if (ended_) {
    // The end lies within the kept words (or was passed): nothing more to
    // read, only zeros behind them, as after a short fill.
    std::memset(bytes_ + kKeptWords * 4, 0, kRefillBytes);
    limit_ -= kRefillIndex * 4;
  } else {
    Fill(kKeptWords, kRefillBytes);
  }
  if (ended_) PlaceEnd();
}

}  // namespace lbx
