// The four stereo decorrelations of two 16-bit channels. Channel A and B are
// what the frame codes; left and right what the file holds.
//   0: A = left, B = right
//   1: A = left, B = left - right (side)
//   2: A = right, B = side
//   3: A = mid = (left + right) >> 1, B = side; the dropped bit of the mid is
//      the low bit of the side, so nothing is lost.
#pragma once

#include <cstdint>

#include "codecs/audio/SampleArithmetic.h"

namespace lbx::audio {

inline void StereoToLeftRight(std::uint32_t mode, std::uint32_t a, std::uint32_t b, std::uint32_t* left,
                              std::uint32_t* right) {
  switch (mode) {
    case 0:
      *left = a;
      *right = b;
      break;
    case 1:
      *left = a;
      *right = a - b;
      break;
    case 2:
      *left = a + b;
      *right = a;
      break;
    default: {
      const std::uint32_t m = 2 * a + (b & 1);
      *left = ToUnsigned(ToSigned(m + b) >> 1);
      *right = ToUnsigned(ToSigned(m - b) >> 1);
      break;
    }
  }
}

// The inverse for samples that fit 16 bits (so no sum wraps).
inline void LeftRightToStereo(std::uint32_t mode, std::int32_t left, std::int32_t right, std::int32_t* a,
                              std::int32_t* b) {
  switch (mode) {
    case 0:
      *a = left;
      *b = right;
      break;
    case 1:
      *a = left;
      *b = left - right;
      break;
    case 2:
      *a = right;
      *b = left - right;
      break;
    default:
      *a = (left + right) >> 1;
      *b = left - right;
      break;
  }
}

}  // namespace lbx::audio
