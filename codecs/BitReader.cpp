// Buffer fills of the bit reader (the cold part; the hot steps are inline).
#include "codecs/BitReader.h"

#include <cstring>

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
  for (std::uint32_t i = 0; i < count; ++i, p += 4) {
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
