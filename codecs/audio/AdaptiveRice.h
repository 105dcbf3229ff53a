// The adaptive Golomb-Rice parameter of 16-bit sound frames: the parameter
// k = j - 1 (0 for j below 2) follows a running sum of the magnitudes (acc,
// about 32 times their mean), at most one state step per value.
//
// The thresholds are 2^(j + 4) for j = 0 to 27, compared as signed values, so
// the last one (2^31) is the smallest of all: from state 26 the state always
// moves to 27, and it never leaves 27.
#pragma once

#include <cstdint>

#include "codecs/audio/SampleArithmetic.h"

namespace lbx::audio {

struct AdaptiveRice {
  static constexpr std::uint32_t kLastState = 27;
  static constexpr std::int32_t Threshold(std::uint32_t j) { return ToSigned(1u << (j + 4)); }

  std::uint32_t Parameter() const { return j >= 2 ? j - 1 : 0; }

  // After a value of this magnitude.
  void Update(std::uint32_t magnitude) {
    acc = ToSigned(ToUnsigned(acc) + magnitude - ToUnsigned(acc >> 5));
    if (j > 0 && acc < Threshold(j)) {
      --j;
    } else if (j < kLastState && acc >= Threshold(j + 1)) {
      ++j;
    }
  }

  std::int32_t acc = 16384;
  std::uint32_t j = 10;
};

}  // namespace lbx::audio
