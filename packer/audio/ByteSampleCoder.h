// The 8-bit sample path of method 5: every byte goes through its channel's
// switching predictor (codecs/audio/BytePredictor.h) run forwards, and the
// residual is range-coded under the channel's order-1 context with adaptive
// nibble models, as the decoder expects them. With two channels the context
// chains across them: channel 0 under the previous channel-1 residual,
// channel 1 under the channel-0 residual just coded.
//
// Nothing here is a choice: the decoder's models fix every bit.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace lbx {

// The range coder's bytes for the samples (a whole number of frame units),
// ending with its four closing bytes.
std::vector<std::uint8_t> EncodeByteSamples(std::span<const std::uint8_t> samples, std::uint32_t channels);

}  // namespace lbx
