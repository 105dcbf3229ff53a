// Dispatch of the channel filter on its (sample kind, channel count) pair.
#include "codecs/filters/ChannelFilter.h"

namespace lbx {

void ResetChannelFilter(DeltaState* states, std::uint32_t sampleKind) {
  if (sampleKind == 0 || sampleKind == 2) {
    // The channel count is not known here, so all four states are made ready, though kind 2 uses
    // only state 0.
    for (std::uint32_t i = 0; i < kChannelStates; ++i) states[i].ByteReset(0, DeltaState::kStartMask);
  } else if (sampleKind == 1) {
    states[0].WordReset(0, DeltaState::kStartMask);
  }
}

void ChannelFilter(DeltaState* states, std::uint32_t sampleKind, std::uint32_t channelCount, std::uint8_t* chunk,
                   std::uint32_t count) {
  switch (sampleKind) {
    case 0:
      if (channelCount == 1) {
        DeltaBytes(states[0], chunk, count);
      } else if (channelCount >= 2 && channelCount <= 4) {
        // Only whole groups are filtered: 10 bytes in 3 channels give 3 groups, and the byte at
        // offset 9 stays unchanged.
        DeltaInterleavedBytes(states, channelCount, chunk, count);
      }
      break;
    case 1:
      // Covers count / 2 words, whatever channelCount says.
      DeltaWords(states[0], chunk, count);
      break;
    case 2:
      DeltaBytesWide(states[0], chunk, count);
      break;
    default:
      break;
  }
}

}  // namespace lbx
