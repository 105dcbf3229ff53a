// WAV files for the method-5 tests: a RIFF header, a format chunk (PCM or
// extensible), chunks before and after the samples, and sample signals of
// several kinds (smooth tones, noise, full-scale extremes, steps).
#pragma once

#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace lbx::test {

struct WavShape {
  WavShape(std::uint32_t channelCount, std::uint32_t sampleBits, bool isExtensible = false,
          std::vector<std::uint8_t> chunksBefore = {}, std::vector<std::uint8_t> bytesAfter = {})
      : channels(channelCount), bits(sampleBits), extensible(isExtensible), before(std::move(chunksBefore)),
        after(std::move(bytesAfter)) {}

  std::uint32_t channels = 1;
  std::uint32_t bits = 16;
  bool extensible = false;
  std::vector<std::uint8_t> before;  // whole chunks between the format and the data chunk
  std::vector<std::uint8_t> after;   // bytes after the data chunk (its pad byte is added)
};

inline void PutLe(std::vector<std::uint8_t>& out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

inline std::vector<std::uint8_t> Chunk(const std::string& id, const std::vector<std::uint8_t>& body) {
  std::vector<std::uint8_t> out(id.begin(), id.end());
  PutLe(out, static_cast<std::uint32_t>(body.size()), 4);
  out.insert(out.end(), body.begin(), body.end());
  if (body.size() % 2 != 0) out.push_back(0);
  return out;
}

inline std::vector<std::uint8_t> FormatBody(const WavShape& shape, std::uint32_t tag = 1) {
  std::vector<std::uint8_t> f;
  const std::uint32_t align = shape.channels * shape.bits / 8;
  PutLe(f, shape.extensible ? 0xFFFE : tag, 2);
  PutLe(f, shape.channels, 2);
  PutLe(f, 22050, 4);
  PutLe(f, 22050 * align, 4);
  PutLe(f, align, 2);
  PutLe(f, shape.bits, 2);
  if (shape.extensible) {
    PutLe(f, 22, 2);
    PutLe(f, shape.bits, 2);
    PutLe(f, 0, 4);
    PutLe(f, tag, 2);
    for (std::uint8_t b : {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}) {
      f.push_back(b);
    }
  }
  return f;
}

// The whole file around the sample bytes (any count, odd ones too).
inline std::vector<std::uint8_t> MakeWav(const WavShape& shape, const std::vector<std::uint8_t>& samples) {
  std::vector<std::uint8_t> body = {'W', 'A', 'V', 'E'};
  const std::vector<std::uint8_t> format = Chunk("fmt ", FormatBody(shape));
  body.insert(body.end(), format.begin(), format.end());
  body.insert(body.end(), shape.before.begin(), shape.before.end());
  const std::vector<std::uint8_t> data = Chunk("data", samples);
  body.insert(body.end(), data.begin(), data.end());
  body.insert(body.end(), shape.after.begin(), shape.after.end());
  std::vector<std::uint8_t> file = {'R', 'I', 'F', 'F'};
  PutLe(file, static_cast<std::uint32_t>(body.size()), 4);
  file.insert(file.end(), body.begin(), body.end());
  return file;
}

// Clicks: silence with a loud sample now and then, whose codes (thousands of
// unary bits) cross the bit reader's refill points.
enum class Signal { Tones, Noise, Extremes, Silence, Steps, Clicks };

// count samples of every channel, interleaved, of 8 or 16 bits.
inline std::vector<std::uint8_t> MakeSamples(Signal signal, std::uint32_t count, std::uint32_t channels,
                                             std::uint32_t bits, std::uint32_t seed) {
  std::mt19937 random(seed);
  std::vector<std::uint8_t> out;
  const double scale = bits == 16 ? 1.0 : 1.0 / 256;
  for (std::uint32_t i = 0; i < count; ++i) {
    for (std::uint32_t c = 0; c < channels; ++c) {
      double v = 0;
      switch (signal) {
        case Signal::Tones: {
          const double t = i * (0.013 + 0.002 * c);
          v = 9000 * std::sin(t) + 2500 * std::sin(5.3 * t + c) + static_cast<int>(random() % 61) - 30;
          break;
        }
        case Signal::Noise:
          v = static_cast<int>(random() % 65536) - 32768;
          break;
        case Signal::Extremes:
          v = ((i + c) % 3 == 0) ? -32768 : ((i / 2 + c) % 2 == 0 ? 32767 : -32768);
          break;
        case Signal::Silence:
          v = 0;
          break;
        case Signal::Clicks:
          v = (i + 3 * c) % 397 == 0 ? ((i / 397) % 2 == 0 ? 1.0 : -1.0) * (12000 + (i * 7) % 20000) : 0;
          break;
        case Signal::Steps:
          v = ((i / 700) % 2 == 0) ? 20000.0 * std::sin(i * 0.05) : static_cast<int>(random() % 8000) - 4000;
          break;
      }
      int value = static_cast<int>(std::lround(v * scale));
      if (bits == 16) {
        value = value < -32768 ? -32768 : value > 32767 ? 32767 : value;
        PutLe(out, static_cast<std::uint32_t>(value), 2);
      } else {
        value = value < -128 ? -128 : value > 127 ? 127 : value;
        out.push_back(static_cast<std::uint8_t>(value + 128));
      }
    }
  }
  return out;
}

}  // namespace lbx::test
