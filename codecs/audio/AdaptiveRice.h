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

  std::uint32_t Parameter() const { return j >= 2 ? j - 1 : 0; }

  // After a value of this magnitude. Branch-free, since the step is as good
  // as random from value to value, and the thresholds are shifts, not a
  // table: a load would sit on the chain from one state to the next.
  void Update(std::uint32_t magnitude) {
    acc = ToSigned(ToUnsigned(acc) + magnitude - ToUnsigned(acc >> 5));
    const std::uint32_t down =
        static_cast<std::uint32_t>(j > 0) & static_cast<std::uint32_t>(acc < ToSigned(1u << (j + 4)));
    // State 27 has no step up (its shift is masked only to stay defined).
    const std::uint32_t up = (down ^ 1u) & static_cast<std::uint32_t>(j < kLastState) &
                             static_cast<std::uint32_t>(acc >= ToSigned(1u << ((j + 5) & 31)));
    j = j + up - down;
  }

  std::int32_t acc = 16384;
  std::uint32_t j = 10;
};

}  // namespace lbx::audio
