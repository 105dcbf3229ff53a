// The inverse of the packer's x86 call transform: the 32-bit operand after each
// 0xE8 (CALL rel32) byte was turned from relative into absolute, which makes
// repeated calls of one function identical and so compressible; this turns it
// back. It works on one output chunk at a time and keeps the entry's output
// position in the UnpackRecord.
#pragma once

#include <cstdint>

#include "codecs/UnpackRecord.h"

namespace lbx {

// Chunks below 256 bytes pass unchanged (they still advance callPosition). An
// 0xE8 among the last 7 bytes of a chunk is not looked at.
void E8Transform(std::uint8_t* chunk, std::uint32_t count, UnpackRecord& record);

// The same transform over a chunk taken a piece at a time, so that the output
// step can work in a small buffer that stays in the cache instead of copying a
// whole window's worth. Pieces come in order; the result is that of
// E8Transform on the whole chunk.
class E8Pieces {
 public:
  // Starts a chunk of `count` bytes (and advances callPosition past it).
  E8Pieces(std::uint32_t count, UnpackRecord& record);

  // Transforms the piece of chunk bytes [from, to), held at `piece`. The up to
  // 4 chunk bytes after `to` must follow it there: an operand may run into
  // them. Those are changed as the next piece needs them, which the caller
  // carries over with CarryInto.
  void Apply(std::uint8_t* piece, std::uint32_t from, std::uint32_t to);
  // Puts the bytes of the next piece that the last Apply changed (the end of
  // an operand that began in the last piece) at its start: `next` holds chunk
  // bytes from `to` of the last Apply on.
  void CarryInto(std::uint8_t* next) const;

 private:
  std::int32_t start_;     // the entry position of the chunk's first byte
  std::int32_t fileSize_;
  std::uint32_t scanEnd_;  // 0 when the chunk is too short to transform
  std::uint32_t next_ = 0;  // the chunk offset where the search goes on
  std::uint32_t carried_ = 0;
  std::uint8_t carry_[4] = {};
};

}  // namespace lbx
