// What the decoder tests and write_sample_streams build their streams from:
// signals and channel codings for method 5, steps at random for method 7.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <utility>
#include <vector>

#include "AudioStreamWriter.h"
#include "Method7StreamWriter.h"

namespace lbx::test {

// A 16-bit signal: two tones and some noise.
inline std::vector<std::int32_t> Wave(std::size_t n, std::uint32_t seed, double amplitude = 12000) {
  std::mt19937 random(seed);
  std::vector<std::int32_t> s(n);
  for (std::size_t i = 0; i < n; ++i) {
    const double t = static_cast<double>(i);
    s[i] = static_cast<std::int32_t>(amplitude * std::sin(t / (7.0 + seed)) + amplitude / 4 * std::sin(t / 2.3)) +
           static_cast<std::int32_t>(random() % 64) - 32;
  }
  return s;
}

// 8-bit sound: a slow wave around 128 with a little noise.
inline std::vector<std::uint8_t> Wave8(std::size_t n, std::uint32_t seed) {
  std::mt19937 random(seed);
  std::vector<std::uint8_t> b(n);
  for (std::size_t i = 0; i < n; ++i) {
    b[i] = static_cast<std::uint8_t>(128 + 90 * std::sin(static_cast<double>(i) / (11.0 + seed)) + random() % 5);
  }
  return b;
}

inline ChannelCoding Fixed(std::uint32_t predictor, std::uint32_t k = 6, bool adaptive = false) {
  ChannelCoding c;
  c.fixedPredictor = predictor;
  c.riceK = k;
  c.adaptiveRice = adaptive;
  return c;
}

inline ChannelCoding Lpc(std::vector<std::int32_t> coefficients, std::uint32_t shift, bool preFilter,
                         bool adaptive = true) {
  ChannelCoding c;
  c.lpc = true;
  c.coefficients = std::move(coefficients);
  c.shift = shift;
  c.preFilter = preFilter;
  c.adaptiveRice = adaptive;
  return c;
}

// One step of a kind drawn at random, reaching back no further than the
// window; the eighth kind an overlapping copy of 300 to 300 + longSpan - 1 bytes.
inline void RandomStep(Method7StreamWriter& w, std::mt19937& random, std::uint32_t window, std::uint32_t longSpan) {
  const std::uint32_t have = static_cast<std::uint32_t>(std::min<std::size_t>(w.output.size(), window));
  switch (random() % 8) {
    case 0: w.Literal(static_cast<std::uint8_t>(random())); break;
    case 1: w.Literal(static_cast<std::uint8_t>('a' + random() % 3)); break;
    case 2: w.Match(2 + random() % 4, 1 + random() % 64); break;
    case 3: w.Match(2 + random() % 300, 1 + random() % have); break;
    case 4: w.Rep(random() % 4, 2 + random() % 100); break;
    case 5: w.LastRep(); break;
    case 6: w.RepeatedByte(); break;
    default: w.Match(300 + random() % longSpan, 1 + random() % 8); break;
  }
}

}  // namespace lbx::test
