// Buffer fills of the bit reader (the cold part; the hot steps are inline).
#include "codecs/BitReader.h"

#include <cstring>

namespace lbx {

std::uint32_t BitReader::Fill(std::uint32_t firstWord, std::uint32_t byteCount) {
  if (source_ == nullptr) return 0;
  std::int64_t delivered = source_->ReadPacked(words_ + firstWord, byteCount);
  if (delivered <= 0) return 0;
  if (delivered > byteCount) delivered = byteCount;
  std::uint32_t words = (static_cast<std::uint32_t>(delivered) + 3) / 4;
  WordsFromBytes(firstWord, words);
  return words;
}

void BitReader::Reset() {
  // A short entry fills only part of the buffer; the rest keeps older bytes,
  // which a valid stream never uses except as look-ahead.
  Fill(0, kFillBytes);
  index_ = 0;
  offset_ = 0;
  window_ = words_[0];
}

void BitReader::Refill() {
  std::memmove(words_, words_ + kRefillIndex, kKeptWords * sizeof(words_[0]));
  Fill(kKeptWords, kRefillBytes);
  index_ -= kRefillIndex;
}

}  // namespace lbx
