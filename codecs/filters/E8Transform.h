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

}  // namespace lbx
