// Buffer fills of the bit reader (the cold part; the hot steps are inline).
#include "codecs/BitReader.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace lbx {

std::uint32_t BitReader::Fill(std::uint32_t firstWord, std::uint32_t byteCount) {
  if (source_ == nullptr) return 0;
  std::int64_t delivered = source_->ReadPacked(bytes_ + firstWord * 4, byteCount);
  if (delivered <= 0) return 0;
  if (delivered > byteCount) delivered = byteCount;
  std::uint32_t words = (static_cast<std::uint32_t>(delivered) + 3) / 4;
  ToStreamOrder(firstWord, words);
  return words;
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

void BitReader::Reset() {
  // A short entry fills only part of the buffer; the rest keeps older bytes,
  // which a valid stream never uses except as look-ahead.
  Fill(0, kFillBytes);
  index_ = 0;
  offset_ = 0;
  LoadWindow();
}

void BitReader::Refill() {
  std::memmove(bytes_, bytes_ + kRefillIndex * 4, kKeptWords * 4);
  Fill(kKeptWords, kRefillBytes);
  index_ -= kRefillIndex;
}

}  // namespace lbx
