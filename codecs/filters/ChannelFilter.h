// The per-channel delta filter of the output step: sampled data (sound, tables
// of numbers) as one 8-bit channel, 2 to 4 interleaved 8-bit channels, or one
// 16-bit channel, each channel an adaptive DeltaState.
#pragma once

#include <cstdint>

#include "codecs/filters/DeltaState.h"

namespace lbx {

inline constexpr std::uint32_t kChannelStates = 4;

// The reset at the filter header: byte resets of all four states for sample
// kinds 0 and 2, a word reset of state 0 for kind 1, nothing for other kinds.
void ResetChannelFilter(DeltaState* states, std::uint32_t sampleKind);

// Filters one chunk in place. Channel grouping restarts at every chunk: its
// first byte always belongs to channel 0.
void ChannelFilter(DeltaState* states, std::uint32_t sampleKind, std::uint32_t channelCount, std::uint8_t* chunk,
                   std::uint32_t count);

}  // namespace lbx
