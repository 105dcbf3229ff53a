// Buffer steps of the forward delta channels.
#include "packer/lz/ForwardDelta.h"

namespace lbx {

void ForwardDeltaBytes(DeltaState& state, std::uint8_t* data, std::uint32_t count) {
  // Overwriting in place is harmless because the earlier samples come from the state, not from the
  // buffer.
  for (std::uint32_t i = 0; i < count; ++i) data[i] = ForwardByte4(state, data[i]);
}

void ForwardDeltaInterleaved(DeltaState* states, std::uint32_t channelCount, std::uint8_t* data,
                             std::uint32_t count) {
  // Only whole frames are filtered: 10 bytes in 4 channels give 8, and the last two stay as they
  // are. channelCount must not be zero.
  const std::uint32_t whole = count - count % channelCount;
  for (std::uint32_t i = 0; i < whole; i += channelCount) {
    for (std::uint32_t j = 0; j < channelCount; ++j) data[i + j] = ForwardByte4(states[j], data[i + j]);
  }
}

void ForwardDeltaBytesWide(DeltaState& state, std::uint8_t* data, std::uint32_t count) {
  for (std::uint32_t i = 0; i < count; ++i) data[i] = ForwardByte8(state, data[i]);
}

void ForwardDeltaWords(DeltaState& state, std::uint8_t* data, std::uint32_t count) {
  // Samples are little-endian pairs; with 5 bytes, pairs 0-1 and 2-3 are filtered and byte 4 is
  // left alone.
  for (std::uint32_t i = 0; i + 1 < count; i += 2) {
    const std::uint16_t y = static_cast<std::uint16_t>(data[i] | (data[i + 1] << 8));
    const std::uint16_t x = ForwardWord(state, y);
    data[i] = static_cast<std::uint8_t>(x);
    data[i + 1] = static_cast<std::uint8_t>(x >> 8);
  }
}

}  // namespace lbx
