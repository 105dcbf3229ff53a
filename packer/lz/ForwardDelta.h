// The forward side of the adaptive delta channels (codecs/filters/DeltaState.h):
// for each sample y it stores the residual x that the decoder's step turns back
// into y. The residual is computed from the state's current choice, then the
// decoder's own step runs on it, so the encoder's state follows the decoder's
// exactly (histograms, choices and masks are the decoder's code, not a copy).
#pragma once

#include <cstdint>

#include "codecs/filters/DeltaState.h"

namespace lbx {

// One 8-bit sample with four candidate distances; mode must be 0 to 4 (the
// only choices a forward stream ever starts with or the evaluation makes).
inline std::uint8_t ForwardByte4(DeltaState& state, std::uint8_t y) {
  const std::int32_t mode = state.mode;
  const std::uint8_t x = mode == 0 ? y : static_cast<std::uint8_t>(state.previousBytes[mode - 1] - y);
  state.ByteStep4(x);
  return x;
}

inline std::uint8_t ForwardByte8(DeltaState& state, std::uint8_t y) {
  const std::int32_t mode = state.mode;
  const std::uint8_t x = mode == 0 ? y : static_cast<std::uint8_t>(state.previousBytes[mode - 1] - y);
  state.ByteStep8(x);
  return x;
}

// One 16-bit sample; every choice is a delta of distance mode + 1.
inline std::uint16_t ForwardWord(DeltaState& state, std::uint16_t y) {
  const std::uint16_t x = static_cast<std::uint16_t>(state.previousWords[state.mode] - y);
  state.WordStep(x);
  return x;
}

// Buffer forms, in place, mirroring DeltaBytes, DeltaInterleavedBytes,
// DeltaBytesWide and DeltaWords (the same bytes stay untouched).
void ForwardDeltaBytes(DeltaState& state, std::uint8_t* data, std::uint32_t count);
void ForwardDeltaInterleaved(DeltaState* states, std::uint32_t channelCount, std::uint8_t* data, std::uint32_t count);
void ForwardDeltaBytesWide(DeltaState& state, std::uint8_t* data, std::uint32_t count);
void ForwardDeltaWords(DeltaState& state, std::uint8_t* data, std::uint32_t count);

}  // namespace lbx
