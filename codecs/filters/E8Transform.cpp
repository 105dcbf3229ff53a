// The call-operand transform over one output chunk.
#include "codecs/filters/E8Transform.h"

#include <cstring>

namespace lbx {

namespace {

std::int32_t LoadLe32(const std::uint8_t* p) {
  std::uint32_t v = static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
                    (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
  return static_cast<std::int32_t>(v);
}

void StoreLe32(std::uint8_t* p, std::uint32_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
  p[2] = static_cast<std::uint8_t>(v >> 16);
  p[3] = static_cast<std::uint8_t>(v >> 24);
}

}  // namespace

void E8Transform(std::uint8_t* chunk, std::uint32_t count, UnpackRecord& record) {
  E8Pieces pieces(count, record);
  pieces.Apply(chunk, 0, count);
}

E8Pieces::E8Pieces(std::uint32_t count, UnpackRecord& record)
    : start_(static_cast<std::int32_t>(record.callPosition)),
      fileSize_(static_cast<std::int32_t>(record.callFileSize)),
      scanEnd_(count < 256 ? 0 : count - 7) {
  record.callPosition += count;
}

void E8Pieces::Apply(std::uint8_t* piece, std::uint32_t from, std::uint32_t to) {
  carried_ = 0;
  // Positions, operands and the file size compare as signed 32-bit numbers and
  // wrap around at 32 bits, as on the machine the format was made for.
  const std::uint32_t end = to < scanEnd_ ? to : scanEnd_;
  std::uint32_t i = next_ > from ? next_ : from;
  while (i < end) {
    const void* found = std::memchr(piece + (i - from), 0xE8, end - i);
    if (found == nullptr) {
      i = end;
      break;
    }
    i = from + static_cast<std::uint32_t>(static_cast<const std::uint8_t*>(found) - piece);
    const std::int32_t position = static_cast<std::int32_t>(static_cast<std::uint32_t>(start_) + i);  // of the 0xE8 byte
    std::uint8_t* const operand = piece + (i - from) + 1;
    const std::int32_t v = LoadLe32(operand);
    if (v != INT32_MIN && v != INT32_MAX) {
      if (v > 0 && v < fileSize_) {
        StoreLe32(operand, static_cast<std::uint32_t>(v) - static_cast<std::uint32_t>(position));
      } else if (v < 0 && -v < position) {
        StoreLe32(operand, static_cast<std::uint32_t>(v) + static_cast<std::uint32_t>(fileSize_));
      }
    }
    i += 5;  // the operand is skipped whether or not it changed
  }
  next_ = i;
  if (i > to) {
    carried_ = i - to;  // at most 4: the operand began before `to`
    std::memcpy(carry_, piece + (to - from), carried_);
  }
}

void E8Pieces::CarryInto(std::uint8_t* next) const { std::memcpy(next, carry_, carried_); }

}  // namespace lbx
