// Round trips for the LZ encoder tests: entries packed by packer/lz and
// decoded by the real decoder (codecs/lz) through the codec tests' harness,
// plus the test data they pack.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "codecs/lz/LzDecoder.h"
#include "packer/lz/LzEncoder.h"
#include "tests/codecs/DecodeHarness.h"

namespace lbx::test {

using Bytes = std::vector<std::uint8_t>;

// One decoder kept across entries, as the extractor keeps it within a pass.
class LzRoundTrip {
 public:
  LzRoundTrip() { setup_ = decoder_.Setup(harness_.context); }

  // Decodes one packed entry; checks the result code and the CRC.
  Bytes Decode(const LzPackedEntry& entry, std::size_t size, bool solid) {
    EXPECT_EQ(setup_, kResultOk);
    const DecodeRequest request{entry.streamHeaderFlag, solid ? 1u : 0u, 1u << (15 + entry.dictionaryIndex)};
    Bytes out = harness_.Decode(decoder_, entry.bytes, size, request);
    EXPECT_EQ(harness_.result, kResultOk);
    EXPECT_EQ(harness_.record.crcRegister, entry.dataCrc);
    return out;
  }

 private:
  DecodeHarness harness_;
  LzDecoder decoder_;
  ResultCode setup_ = kResultNoMemory;
};

// Packs data with the options and decodes it again; returns the packed size.
inline std::size_t ExpectRoundTrip(const Bytes& data, const LzEncoderOptions& options,
                                   LzEncoderCounts* counts = nullptr) {
  LzEncoder encoder(options);
  LzPackedEntry entry;
  EXPECT_EQ(encoder.Encode(data, false, &entry), kResultOk);
  LzRoundTrip trip;
  const Bytes back = trip.Decode(entry, data.size(), false);
  EXPECT_TRUE(back == data) << "decoded " << back.size() << " bytes of " << data.size();
  if (counts != nullptr) *counts = encoder.Counts();
  return entry.bytes.size();
}

// One filter of each kind: E8; one 16-bit channel after a 44-byte header;
// four 8-bit channels from channelsStart; an image of width pixels after a
// 54-byte header, its period search as given.
struct FilterKinds {
  LzFilterSettings e8;
  LzFilterSettings words;
  LzFilterSettings channels;
  LzFilterSettings image;
};

inline FilterKinds OneFilterOfEachKind(std::uint32_t channelsStart, std::uint32_t width, std::int32_t periodStep,
                                       std::int32_t periodLimit) {
  FilterKinds kinds;
  kinds.e8.e8 = true;
  kinds.words.channel = true;
  kinds.words.sampleKind = 1;
  kinds.words.channelStart = 44;
  kinds.channels.channel = true;
  kinds.channels.channelCount = 4;
  kinds.channels.channelStart = channelsStart;
  kinds.image.image = true;
  kinds.image.imageStart = 54;
  kinds.image.width = width;
  kinds.image.periodStep = periodStep;
  kinds.image.periodLimit = periodLimit;
  kinds.image.growth = 1;
  return kinds;
}

inline Bytes RandomBytes(std::size_t n, std::uint32_t seed) {
  std::mt19937 random(seed);
  Bytes out(n);
  for (std::uint8_t& b : out) b = static_cast<std::uint8_t>(random());
  return out;
}

// Text-like data: words from a small vocabulary, so that there are matches of
// every length and distance.
inline Bytes WordText(std::size_t n, std::uint32_t seed) {
  static const char* const kWords[] = {"the ",    "archive ", "window ",  "of ",   "packed ", "data ",
                                       "entry ",  "and ",     "block ",   "code ", "table ",  "length ",
                                       "filter ", "solid ",   "decoder ", "a ",    "match ",  "distance\n"};
  std::mt19937 random(seed);
  Bytes out;
  while (out.size() < n) {
    const char* word = kWords[random() % (sizeof kWords / sizeof kWords[0])];
    for (const char* c = word; *c != 0 && out.size() < n; ++c) out.push_back(static_cast<std::uint8_t>(*c));
  }
  return out;
}

// Text with a wide vocabulary, counters and noise in turns: matches of every
// length at every distance, and stretches without any.
inline Bytes MixedContent(std::size_t n, std::uint32_t seed) {
  std::mt19937 random(seed);
  static const char* const kWords[] = {"the ",   "window ", "of ",    "packed ", "data ",   "entry ", "and ",
                                       "block ", "code ",   "table ", "length ", "filter ", "solid\n", "match "};
  Bytes data;
  while (data.size() < n) {
    for (int i = 0; i < 4000; ++i) {
      for (const char* c = kWords[random() % 14]; *c != 0; ++c) data.push_back(static_cast<std::uint8_t>(*c));
      if (random() % 7 == 0) data.push_back(static_cast<std::uint8_t>('a' + random() % 26));
    }
    for (std::uint32_t i = 0; i < 3000; ++i) {
      const std::uint32_t v = i * 12 + (random() % 4);
      for (int k = 0; k < 4; ++k) data.push_back(static_cast<std::uint8_t>(v >> (8 * k)));
    }
    for (int i = 0; i < 2000; ++i) data.push_back(static_cast<std::uint8_t>(random()));
  }
  data.resize(n);
  return data;
}

// 16-bit little-endian samples of two sine waves with a little noise.
inline Bytes Samples16(std::size_t samples, std::uint32_t channels, std::uint32_t seed) {
  std::mt19937 random(seed);
  Bytes out;
  for (std::size_t i = 0; i < samples; ++i) {
    for (std::uint32_t c = 0; c < channels; ++c) {
      const double t = static_cast<double>(i) * (0.01 + 0.003 * c);
      const int v = static_cast<int>(9000 * std::sin(t) + 3000 * std::sin(7.1 * t)) + static_cast<int>(random() % 9) - 4;
      out.push_back(static_cast<std::uint8_t>(v));
      out.push_back(static_cast<std::uint8_t>(v >> 8));
    }
  }
  return out;
}

}  // namespace lbx::test
