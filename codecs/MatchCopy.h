// The copy of an LZ match inside the window, as fast as the distance allows.
//
// The result must be that of copying byte by byte from `distance` back, so a
// distance below the length repeats the pattern. The copy writes exactly
// `length` bytes and nothing behind them: the bytes ahead of the write
// position are the oldest of the ring, and a later match with a distance of
// nearly the window size still reads them.
//
// With a distance of 8 or more, the source of every 8-byte piece ends before
// the piece begins, so it reads only bytes that are already final: the pieces
// may be moved whole, and the last one may overlap the one before it (writing
// the same values again) instead of running past the end.
#pragma once

#include <cstdint>
#include <cstring>

namespace lbx {

// Copies length bytes to `to` from `to - distance` (distance >= 1; the source
// lies wholly before `to` in memory, up to `to` + length - distance).
inline void CopyMatchForward(std::uint8_t* to, std::uint32_t distance, std::uint32_t length) {
  const std::uint8_t* from = to - distance;
  if (distance >= 8) {
    if (length >= 8) {
      if (distance >= length) {
        std::memcpy(to, from, length);
        return;
      }
      std::uint32_t done = 0;
      do {
        std::memcpy(to + done, from + done, 8);
        done += 8;
      } while (length - done >= 8);
      if (done != length) std::memcpy(to + length - 8, from + length - 8, 8);
      return;
    }
    if (length >= 4) {
      std::memcpy(to, from, 4);
      std::memcpy(to + length - 4, from + length - 4, 4);
      return;
    }
    for (std::uint32_t i = 0; i < length; ++i) to[i] = from[i];
    return;
  }
  if (distance == 1) {
    std::memset(to, *from, length);
    return;
  }
  for (std::uint32_t i = 0; i < length; ++i) to[i] = from[i];
}

}  // namespace lbx
