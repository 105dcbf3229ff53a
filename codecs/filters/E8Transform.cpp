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
  const std::uint32_t start = record.callPosition;
  record.callPosition = start + count;
  if (count < 256) return;

  // Positions, operands and the file size compare as signed 32-bit numbers and
  // wrap around at 32 bits, as on the machine the format was made for.
  const std::int32_t fileSize = static_cast<std::int32_t>(record.callFileSize);
  const std::uint32_t scanEnd = count - 7;
  std::uint32_t i = 0;
  while (i < scanEnd) {
    const void* found = std::memchr(chunk + i, 0xE8, scanEnd - i);
    if (found == nullptr) break;
    i = static_cast<std::uint32_t>(static_cast<const std::uint8_t*>(found) - chunk);
    const std::int32_t position = static_cast<std::int32_t>(start + i);  // of the 0xE8 byte itself
    const std::int32_t v = LoadLe32(chunk + i + 1);
    if (v != INT32_MIN && v != INT32_MAX) {
      if (v > 0 && v < fileSize) {
        StoreLe32(chunk + i + 1, static_cast<std::uint32_t>(v) - static_cast<std::uint32_t>(position));
      } else if (v < 0 && -v < position) {
        StoreLe32(chunk + i + 1, static_cast<std::uint32_t>(v) + static_cast<std::uint32_t>(fileSize));
      }
    }
    i += 5;  // the operand is skipped whether or not it changed
  }
}

}  // namespace lbx
