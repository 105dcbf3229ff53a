// Range coding of 8-bit samples under per-channel nibble context models.
#include "packer/audio/ByteSampleCoder.h"

#include <memory>

#include "codecs/audio/BytePredictor.h"
#include "codecs/audio/Method5Decoder.h"
#include "packer/lz/RangeEncoder.h"

namespace lbx {

namespace {

// The encoder's twin of the 16-symbol AdaptiveFrequencyModel that the
// decoder's nibble models are made of: plain frequencies, since sixteen
// cumulative counts are quicker summed than kept in a tree.
struct NibbleModel {
  static constexpr std::uint32_t kSymbols = 16;

  void Reset() {
    for (std::uint32_t& f : frequencies) f = Method5Decoder::kModelIncrement;
    total = kSymbols * Method5Decoder::kModelIncrement;
  }

  void Encode(RangeEncoder& coder, std::uint32_t symbol) {
    std::uint32_t below = 0;
    for (std::uint32_t s = 0; s < symbol; ++s) below += frequencies[s];
    coder.Encode(below, frequencies[symbol], total);
    frequencies[symbol] += Method5Decoder::kModelIncrement;
    total += Method5Decoder::kModelIncrement;
    if (total > Method5Decoder::kModelLimit) {
      total = 0;
      for (std::uint32_t& f : frequencies) {
        f -= f / 2;
        total += f;
      }
    }
  }

  std::uint32_t frequencies[kSymbols];
  std::uint32_t total;
};

// A byte as its high nibble, then its low nibble under a model per high nibble.
struct ByteModel {
  void Reset() {
    for (NibbleModel& m : nibbles) m.Reset();
  }
  void Encode(RangeEncoder& coder, std::uint32_t byte) {
    nibbles[0].Encode(coder, byte >> 4);
    nibbles[1 + (byte >> 4)].Encode(coder, byte & 15);
  }
  NibbleModel nibbles[17];
};

struct ByteChannel {
  BytePredictor predictor;
  ByteModel models[256];  // by context byte
};

}  // namespace

std::vector<std::uint8_t> EncodeByteSamples(std::span<const std::uint8_t> samples, std::uint32_t channels) {
  std::vector<std::unique_ptr<ByteChannel>> state;
  for (std::uint32_t ch = 0; ch < channels; ++ch) {
    state.push_back(std::make_unique<ByteChannel>());
    state.back()->predictor.Reset();
    for (ByteModel& m : state.back()->models) m.Reset();
  }
  std::vector<std::uint8_t> out;
  out.reserve(samples.size() / 2 + 16);
  RangeEncoder coder(out);
  if (channels == 2) {
    ByteChannel& first = *state[0];
    ByteChannel& second = *state[1];
    std::uint32_t context = 0;
    for (std::size_t i = 0; i + 2 <= samples.size(); i += 2) {
      const std::uint32_t u0 = first.predictor.Residual(samples[i]);
      const std::uint32_t u1 = second.predictor.Residual(samples[i + 1]);
      first.models[context].Encode(coder, u0);
      second.models[u0].Encode(coder, u1);
      context = u1;
    }
  } else {
    std::uint8_t contexts[Method5Decoder::kMaxChannels] = {};
    std::uint32_t ch = 0;
    for (const std::uint8_t sample : samples) {
      ByteChannel& channel = *state[ch];
      const std::uint32_t u = channel.predictor.Residual(sample);
      channel.models[contexts[ch]].Encode(coder, u);
      contexts[ch] = static_cast<std::uint8_t>(u);
      if (++ch == channels) ch = 0;
    }
  }
  coder.Finish();
  return out;
}

}  // namespace lbx
