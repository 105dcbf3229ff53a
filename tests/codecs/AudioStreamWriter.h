// Builds method-5 streams for tests: the header, raw parts, 16-bit frames from
// the samples they must decode to (every predictor run forwards, residuals in
// either Rice code, stereo decorrelations), and 8-bit sample runs range-coded
// under the per-channel context models with the switching predictor run
// forwards. The encoder side is written independently of the decoder (plain
// histogram scans, plain frequency arrays), so a round trip checks both.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "BitWriter.h"
#include "RangeEncoder.h"

namespace lbx::test {

struct ChannelCoding {
  bool lpc = false;
  std::vector<std::int32_t> coefficients;  // order = their number (1 to 32)
  std::uint32_t coefficientBits = 0;       // 0: the smallest width that holds them
  std::uint32_t shift = 0;
  bool preFilter = false;
  std::uint32_t fixedPredictor = 0;
  bool adaptiveRice = false;
  std::uint32_t riceK = 4;                 // fixed code parameter
  std::vector<std::int32_t> residuals;     // written as given instead of computed (predictors 5 to 7)
};

class AudioStreamWriter {
 public:
  // The 18 header bytes.
  void Header(std::uint32_t lead, std::uint32_t trail, std::uint32_t sampleBytes, std::uint32_t channels,
              std::uint32_t bitsPerSample, std::uint32_t flags = 0) {
    std::vector<std::uint8_t> h;
    for (std::uint32_t v : {lead, trail, sampleBytes}) {
      for (int i = 0; i < 4; ++i) h.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    }
    h.push_back(static_cast<std::uint8_t>(channels));
    h.push_back(static_cast<std::uint8_t>(bitsPerSample));
    h.push_back(static_cast<std::uint8_t>(flags));
    h.push_back(0xA5);  // reserved bytes: anything
    h.push_back(0x5A);
    h.push_back(0x00);
    for (std::uint8_t b : h) bits.PutByte(b);
    header = h;
  }

  void Raw(const std::vector<std::uint8_t>& bytes) {
    for (std::uint8_t b : bytes) bits.PutByte(b);
    output.insert(output.end(), bytes.begin(), bytes.end());
  }

  // One frame: samples[ch] are what channel ch must reconstruct (all of the
  // same length); the output gets them interleaved.
  void Frame(const std::vector<ChannelCoding>& codings, const std::vector<std::vector<std::int32_t>>& samples,
             std::uint32_t stereoMode = 0, bool withLength = true) {
    WriteFrame(codings, samples, stereoMode, withLength);
    for (std::size_t i = 0; i < samples[0].size(); ++i) {
      for (const auto& channel : samples) Put16(channel[i]);
    }
  }

  // A two-channel frame decorrelated by stereoMode: the output is left and
  // right interleaved.
  void StereoFrame(const ChannelCoding& a, const ChannelCoding& b, const std::vector<std::int32_t>& left,
                   const std::vector<std::int32_t>& right, std::uint32_t stereoMode, bool withLength = true) {
    std::vector<std::int32_t> first(left.size());
    std::vector<std::int32_t> second(left.size());
    for (std::size_t i = 0; i < left.size(); ++i) {
      const std::int32_t l = left[i];
      const std::int32_t r = right[i];
      switch (stereoMode) {
        case 0: first[i] = l; second[i] = r; break;
        case 1: first[i] = l; second[i] = l - r; break;
        case 2: first[i] = r; second[i] = l - r; break;
        default: first[i] = (l + r) >> 1; second[i] = l - r; break;  // mid and side
      }
    }
    WriteFrame({a, b}, {first, second}, stereoMode, withLength);
    for (std::size_t i = 0; i < left.size(); ++i) {
      Put16(left[i]);
      Put16(right[i]);
    }
  }

  // 8-bit samples of `channels` interleaved channels, one range-coded run.
  void Bytes8(const std::vector<std::uint8_t>& samples, std::uint32_t channels) {
    std::vector<ByteChannelWriter> coders(channels);
    RangeEncoder encoder;
    std::vector<std::uint32_t> contexts(channels, 0);
    if (channels == 2) {
      std::uint32_t context = 0;
      for (std::size_t i = 0; i + 1 < samples.size(); i += 2) {
        const std::uint32_t u0 = coders[0].predictor.Residual(samples[i]);
        const std::uint32_t u1 = coders[1].predictor.Residual(samples[i + 1]);
        coders[0].Encode(encoder, context, u0);
        coders[1].Encode(encoder, u0, u1);
        context = u1;
      }
    } else {
      for (std::size_t i = 0; i < samples.size(); ++i) {
        const std::uint32_t ch = static_cast<std::uint32_t>(i % channels);
        const std::uint32_t u = coders[ch].predictor.Residual(samples[i]);
        coders[ch].Encode(encoder, contexts[ch], u);
        contexts[ch] = u;
      }
    }
    encoder.Finish();
    encoder.WriteTo(bits);
    // Two channels are decoded in pairs: an odd last byte is never produced.
    const std::size_t produced = channels == 2 ? samples.size() & ~std::size_t{1} : samples.size();
    output.insert(output.end(), samples.begin(), samples.begin() + static_cast<std::ptrdiff_t>(produced));
    for (const ByteChannelWriter& c : coders) modesUsed.push_back(c.predictor.modes);
  }

  // The packed bytes, with padBytes of zero look-ahead room behind them.
  std::vector<std::uint8_t> Bytes(std::size_t padBytes = 16) const { return bits.Bytes(padBytes); }

  // What the entry's CRC covers: the header bytes, then the output.
  std::vector<std::uint8_t> CrcInput() const {
    std::vector<std::uint8_t> all = header;
    all.insert(all.end(), output.begin(), output.end());
    return all;
  }

  BitWriter bits;
  std::vector<std::uint8_t> header;
  std::vector<std::uint8_t> output;
  std::uint32_t lastRiceState = 0;                     // adaptive Rice state after the last channel written
  std::vector<std::vector<std::uint32_t>> modesUsed;   // per 8-bit channel: the mode of every sample

 private:
  using U32 = std::uint32_t;
  static std::int32_t S(U32 v) { return static_cast<std::int32_t>(v); }
  static U32 U(std::int32_t v) { return static_cast<U32>(v); }
  static U32 Abs(std::int32_t v) { return v < 0 ? 0u - U(v) : U(v); }

  void Put16(std::int32_t v) {
    output.push_back(static_cast<std::uint8_t>(v));
    output.push_back(static_cast<std::uint8_t>(U(v) >> 8));
  }

  void WriteFrame(const std::vector<ChannelCoding>& codings, const std::vector<std::vector<std::int32_t>>& samples,
                  std::uint32_t stereoMode, bool withLength) {
    const U32 n = static_cast<U32>(samples[0].size());
    bits.Put(withLength ? 1 : 0, 1);
    bits.Put(stereoMode, 2);
    if (withLength) bits.Put(n, 13);
    for (std::size_t ch = 0; ch < codings.size(); ++ch) WriteChannel(codings[ch], samples[ch]);
  }

  void WriteChannel(const ChannelCoding& c, const std::vector<std::int32_t>& samples) {
    bits.Put(c.lpc ? 1 : 0, 1);
    if (c.lpc) {
      const U32 order = static_cast<U32>(c.coefficients.size());
      U32 width = c.coefficientBits;
      if (width == 0) {
        U32 largest = 1;
        for (std::int32_t v : c.coefficients) largest = Abs(v) > largest ? Abs(v) : largest;
        width = 1;
        while (width < 32 && (largest >> width) != 0) ++width;
        width += 1;  // the sign bit
      }
      bits.Put(order - 1, 5);
      bits.Put(width, 6);
      for (std::int32_t v : c.coefficients) {
        bits.Put(v < 0 ? 1 : 0, 1);
        bits.Put(Abs(v), width - 1);
      }
      bits.Put(c.shift, 4);
      bits.Put(c.preFilter ? 1 : 0, 1);
    } else {
      bits.Put(c.fixedPredictor, 3);
    }
    bits.Put(c.adaptiveRice ? 1 : 0, 1);
    const std::vector<std::int32_t> r = c.residuals.empty() ? Residuals(c, samples) : c.residuals;
    if (!c.adaptiveRice) {
      bits.Put(c.riceK, 4);
      for (std::int32_t v : r) PutRice(v, c.riceK);
      return;
    }
    std::int32_t acc = 16384;
    U32 j = 10;
    for (std::int32_t v : r) {
      PutRice(v, j >= 2 ? j - 1 : 0);
      acc = S(U(acc) + Abs(v) - U(acc >> 5));
      auto threshold = [](U32 state) { return S(1u << (state + 4)); };
      if (j > 0 && acc < threshold(j)) {
        --j;
      } else if (j < 27 && acc >= threshold(j + 1)) {
        ++j;
      }
    }
    lastRiceState = j;
  }

  void PutRice(std::int32_t v, U32 k) {
    const U32 magnitude = Abs(v);
    bits.Put(v < 0 ? 1 : 0, 1);
    for (U32 q = magnitude >> k; q != 0; --q) bits.PutBit(0);
    bits.PutBit(1);
    bits.Put(magnitude & ((1u << k) - 1), k);
  }

  // The residuals whose reconstruction gives the samples: each predictor run
  // forwards, the filters undone in the order the decoder applies them.
  static std::vector<std::int32_t> Residuals(const ChannelCoding& c, const std::vector<std::int32_t>& y) {
    const std::size_t n = y.size();
    std::vector<std::int32_t> r(n);
    if (c.lpc) {
      const std::size_t order = c.coefficients.size();
      std::vector<std::int32_t> s(n);  // the samples before the decoder's post-filter
      for (std::size_t i = 0; i < n; ++i) {
        const std::int32_t before = i == 0 ? 0 : s[i - 1];
        s[i] = S(U(y[i]) - U(S(3u * U(before)) >> 2));
      }
      for (std::size_t i = 0; i < n; ++i) {
        if (i < order) {
          r[i] = s[i];
          continue;
        }
        U32 sum = 0;
        for (std::size_t j = 0; j < order; ++j) sum += U(c.coefficients[j]) * U(s[i - 1 - j]);
        r[i] = S(U(s[i]) - U(S(sum) >> c.shift));
      }
      if (c.preFilter) {
        std::int32_t sent = 0;
        for (std::size_t i = 0; i < n; ++i) {
          sent = S(U(r[i]) - U(sent >> 1));
          r[i] = sent;
        }
      }
      return r;
    }
    U32 s1 = 0, s2 = 0, s3 = 0;
    std::int32_t cost[3] = {0, 0, 0};
    std::int32_t ring[3][16] = {};
    for (std::size_t i = 0; i < n; ++i) {
      const U32 v = U(y[i]);
      U32 prediction = 0;
      switch (c.fixedPredictor) {
        case 0: prediction = 0; break;
        case 1: prediction = s1; break;
        case 2: prediction = 2 * s1 - s2; break;
        case 3: prediction = 3 * s1 - 3 * s2 + s3; break;
        default: {
          // s1 is the previous sample, s1 - s2 the previous difference.
          if (cost[0] < cost[1] && cost[0] < cost[2]) {
            prediction = 0;
          } else if (cost[1] < cost[2]) {
            prediction = s1;
          } else {
            prediction = 2 * s1 - s2;
          }
          const U32 e[3] = {v, v - s1, (v - s1) - (s1 - s2)};
          for (int t = 0; t < 3; ++t) {
            const U32 a = Abs(S(e[t]));
            cost[t] = S(U(cost[t]) - U(ring[t][i % 16]) + a);
            ring[t][i % 16] = S(U(ring[t][i % 16]) + a) >> 1;
          }
          break;
        }
      }
      r[i] = S(v - prediction);
      s3 = s2;
      s2 = s1;
      s1 = v;
    }
    return r;
  }

  // The 8-bit predictor run forwards: the residual of each output byte.
  struct PredictorMirror {
    U32 mode = 0;
    U32 recorded = 0;
    int x[4] = {0, 0, 0, 0};
    std::vector<std::vector<U32>> histograms = std::vector<std::vector<U32>>(6, std::vector<U32>(256, 0));
    std::vector<U32> modes;

    U32 Residual(std::uint8_t out) {
      const int a = x[0], b = x[1], c = x[2], d = x[3];
      const int predictions[6] = {0, a, 2 * a + b, 3 * a + 3 * b - c, (4 * a - 3 * b + c) >> 1,
                                  4 * a + 6 * b - 4 * c + d};
      modes.push_back(mode);
      const U32 u = static_cast<U32>(out - predictions[mode]) & 0xFF;
      x[3] = c;
      x[2] = b;
      x[1] = a;
      x[0] = out;
      if (recorded >= 576) {
        U32 best = 0;
        U32 bestCount = 257;
        for (U32 m = 0; m < 6; ++m) {
          U32 count = 0;
          for (U32 h : histograms[m]) count += h != 0 ? 1 : 0;
          if (count < bestCount) {
            best = m;
            bestCount = count;
          }
          std::fill(histograms[m].begin(), histograms[m].end(), 0);
        }
        mode = best;
        recorded = 0;
      }
      for (U32 m = 0; m < 6; ++m) ++histograms[m][static_cast<U32>(out - predictions[m]) & 0xFF];
      ++recorded;
      return u;
    }
  };

  // One 8-bit channel's coder: 256 contexts of a nibble pair (17 models of 16
  // symbols, increment 4, limit 2048) and its predictor.
  struct ByteChannelWriter {
    std::vector<FrequencyModelWriter> models = std::vector<FrequencyModelWriter>(256 * 17, {16, 4, 2048});
    PredictorMirror predictor;
    void Encode(RangeEncoder& encoder, U32 context, U32 u) {
      FrequencyModelWriter* m = &models[(context & 0xFF) * 17];
      m[0].Encode(encoder, u >> 4);
      m[1 + (u >> 4)].Encode(encoder, u & 15);
    }
  };
};

}  // namespace lbx::test
