// The copy of an LZ match inside the window, as fast as the distance allows.
//
// The result must be that of copying byte by byte from `distance` back, so a
// distance below the length repeats the pattern. Whole 16- and 8-byte pieces
// are quicker than an exact-length copy (no call, no tail loop, one branch for
// the common short matches), but they run past the match end, and the bytes
// there are not free: ahead of the write position lie the oldest bytes of the
// ring, which a later match with a distance of nearly the window size still
// reads (and, before the first lap, the zeros or older entry's bytes that a
// stream reaching before its start must see unchanged). So the copy saves the
// kMatchCopySlop bytes behind the match end first and puts them back last;
// the caller only guarantees that they are inside the window. Where the
// caller knows that those bytes were never written (still the zeros of the
// fresh allocation), it says so and the copy writes zeros back without
// reading them: a read of an untouched page would map it once for the read
// and fault again for the first write.
//
// Why the pieces read only final bytes: with a distance of at least the piece
// size, every piece's source ends before the piece begins. Shorter distances
// are spread first: distance 1 is one byte repeated, and 2 to 7 write one
// period by bytes, then pieces of the smallest multiple of the period that is
// at least 8 (a pattern of period d also repeats with period k * d).
#pragma once

#include <cstdint>
#include <cstring>

namespace lbx {

inline constexpr std::uint32_t kMatchCopySlop = 16;

namespace match_copy_detail {

inline void Copy16(std::uint8_t* to, const std::uint8_t* from) { std::memcpy(to, from, 16); }
inline void Copy8(std::uint8_t* to, const std::uint8_t* from) { std::memcpy(to, from, 8); }

}  // namespace match_copy_detail

// Copies length bytes (at least 1) to `to` from `to - distance` (distance at
// least 1, the source wholly before `to` in memory). The kMatchCopySlop bytes
// from to + length on must be inside the same buffer; they are left as they
// were. slopIsZero: they are all 0 (never written), so they need not be read.
inline void CopyMatchWithSlop(std::uint8_t* to, std::uint32_t distance, std::uint32_t length, bool slopIsZero) {
  using match_copy_detail::Copy16;
  using match_copy_detail::Copy8;
  std::uint8_t* const end = to + length;
  std::uint8_t saved[kMatchCopySlop] = {};
  if (!slopIsZero) std::memcpy(saved, end, kMatchCopySlop);
  const std::uint8_t* from = to - distance;
  if (distance >= 16) [[likely]] {
    Copy16(to, from);
    if (length > 16) [[unlikely]] {
      to += 16;
      from += 16;
      do {
        Copy16(to, from);
        to += 16;
        from += 16;
      } while (to < end);
    }
  } else if (distance >= 8) {
    do {
      Copy8(to, from);
      to += 8;
      from += 8;
    } while (to < end);
  } else if (distance == 1) {
    std::uint8_t run[16];
    std::memset(run, *from, 16);
    do {
      std::memcpy(to, run, 16);
      to += 16;
    } while (to < end);
  } else {
    // One period by bytes (the slop covers it when the match is shorter),
    // then pieces from a whole number of periods back.
    const std::uint32_t step = (8 + distance - 1) / distance * distance;
    for (std::uint32_t i = 0; i < step; ++i) to[i] = from[i];
    to += step;
    if (to < end) {
      from = to - step;
      do {
        Copy8(to, from);
        to += 8;
        from += 8;
      } while (to < end);
    }
  }
  std::memcpy(end, saved, kMatchCopySlop);
}

// Copies length bytes (at least 1) to `to` from `from`, which lies at least 16
// bytes after `to` in memory (a source that wrapped around the ring's end),
// as a forward byte-by-byte copy would: in 16-byte
// pieces, each read before it is written, and every read lies at or after the
// end of the pieces written before it. The kMatchCopySlop bytes after the
// match and after its source must be inside the buffer; those after the match
// are left as they were.
inline void CopyAheadWithSlop(std::uint8_t* to, const std::uint8_t* from, std::uint32_t length, bool slopIsZero) {
  std::uint8_t* const end = to + length;
  std::uint8_t saved[kMatchCopySlop] = {};
  if (!slopIsZero) std::memcpy(saved, end, kMatchCopySlop);
  do {
    match_copy_detail::Copy16(to, from);
    to += 16;
    from += 16;
  } while (to < end);
  std::memcpy(end, saved, kMatchCopySlop);
}

}  // namespace lbx
