// Header, raw parts, 16-bit frames and the 8-bit path of a method-5 stream.
#include "packer/audio/AudioEncoder.h"

#include <algorithm>
#include <memory>

#include "codecs/audio/Method5Decoder.h"
#include "codecs/audio/StereoModes.h"
#include "crypto/Crc32.h"
#include "packer/audio/ByteSampleCoder.h"
#include "packer/audio/ChannelCoder.h"
#include "packer/audio/FramePlanner.h"
#include "packer/lz/LzBitWriter.h"

namespace lbx {

namespace {

constexpr std::uint32_t kFrameSamples = Method5Decoder::kFrameSamples;
constexpr std::uint32_t kPlannedRun = 16 * kFrameSamples;
constexpr std::uint32_t kLevelTryingOneChannel = 6;
constexpr std::uint32_t kStereoModes = 4;
constexpr const std::uint32_t (&kPairs)[kStereoModes][2] = kStereoPairs;

void PutBytes(LzBitWriter& out, const std::uint8_t* bytes, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) out.PutByte(bytes[i]);
}

std::int32_t Sample16(const std::uint8_t* p) {
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(p[0] | (p[1] << 8)));
}

// One frame as coded: its length, stereo mode and the codings in the order
// they are written.
struct FramePlan {
  std::uint32_t n = 0;
  std::uint32_t mode = 0;
  std::vector<ChannelCoding> codings;
  std::uint64_t bits = 0;  // the whole frame with its header
};

class FrameWriter {
 public:
  FrameWriter(const AudioEncoderOptions& options, std::uint32_t channels)
      : channels_(channels),
        stereo_(channels == 2 && !options.independentStereo),
        search_(AudioSearchForLevel(options.level)),
        coder_(search_),
        samples_(stereo_ ? 4 : channels),
        codings_(stereo_ ? 4 : channels),
        planner_(stereo_ ? 4 : channels, stereo_, search_.planOrder, search_.fineFrames) {
    for (std::vector<std::int32_t>& s : samples_) s.resize(BlockSamples());
  }

  // The samples per channel that WriteBlock takes at most: one frame's, or
  // with planned frames a run of many, which frames may cross anywhere.
  std::uint32_t BlockSamples() const { return search_.pruned ? kPlannedRun : kFrameSamples; }

  // Up to BlockSamples() samples per channel from the interleaved bytes, as
  // the frames of whichever length in the search codes them smallest.
  void WriteBlock(LzBitWriter& out, const std::uint8_t* bytes, std::uint32_t n) {
    if (search_.pruned) {
      WritePlannedBlock(out, bytes, n);
      return;
    }
    const std::uint32_t candidates = search_.frameLengthCount;
    plans_.resize(candidates);
    std::uint32_t best = 0;
    std::uint64_t bestBits = UINT64_MAX;
    for (std::uint32_t c = 0; c < candidates; ++c) {
      const std::uint32_t length = search_.frameLengths[c];
      std::vector<FramePlan>& plans = plans_[c];
      std::uint64_t bits = 0;
      std::uint32_t frames = 0;
      for (std::uint32_t done = 0; done < n && bits < bestBits; done += length, ++frames) {
        if (plans.size() <= frames) plans.emplace_back();
        const std::uint32_t part = n - done < length ? n - done : length;
        Plan(bytes + 2 * channels_ * done, part, &plans[frames]);
        bits += plans[frames].bits;
      }
      if (bits < bestBits) {
        bestBits = bits;
        best = c;
        bestFrames_ = frames;
      }
    }
    for (std::uint32_t f = 0; f < bestFrames_; ++f) Emit(out, plans_[best][f]);
  }

 private:
  // The frames the planner cuts, each coded with the pruned search: with
  // stereo, the signals of the best modes by estimate.
  void WritePlannedBlock(LzBitWriter& out, const std::uint8_t* bytes, std::uint32_t n) {
    Deinterleave(bytes, n);
    planner_.Plan(samples_, n);
    FramePlan plan;
    std::uint32_t at = 0;
    for (const FramePlanner::Frame& frame : planner_.Frames()) {
      const std::uint32_t length = frame.n;
      plan.n = length;
      plan.mode = 0;
      plan.codings.resize(channels_);
      if (stereo_) {
        bool coded[4] = {};
        std::uint64_t bestBits = UINT64_MAX;
        const std::uint32_t trials = std::max<std::uint32_t>(1, std::min(search_.stereoTrials, kStereoModes));
        for (std::uint32_t t = 0; t < trials; ++t) {
          const std::uint32_t m = frame.modes[t];
          if (t > 0 && frame.modeBits[m] > frame.modeBits[frame.modes[0]] * 1.05) break;
          for (const std::uint32_t c : kPairs[m]) {
            if (coded[c]) continue;
            coder_.CodePruned(samples_[c].data() + at, length, &codings_[c]);
            coded[c] = true;
          }
        }
        for (std::uint32_t m = 0; m < kStereoModes; ++m) {
          if (!coded[kPairs[m][0]] || !coded[kPairs[m][1]]) continue;
          const std::uint64_t bits = codings_[kPairs[m][0]].bits + codings_[kPairs[m][1]].bits;
          if (bits < bestBits) {
            bestBits = bits;
            plan.mode = m;
          }
        }
        for (std::uint32_t k = 0; k < 2; ++k) std::swap(plan.codings[k], codings_[kPairs[plan.mode][k]]);
      } else {
        for (std::uint32_t ch = 0; ch < channels_; ++ch) {
          coder_.CodePruned(samples_[ch].data() + at, length, &plan.codings[ch]);
        }
      }
      Emit(out, plan);
      at += length;
    }
  }

  void Deinterleave(const std::uint8_t* bytes, std::uint32_t n) {
    for (std::uint32_t i = 0; i < n; ++i) {
      for (std::uint32_t ch = 0; ch < channels_; ++ch) samples_[ch][i] = Sample16(bytes + 2 * (i * channels_ + ch));
    }
    if (!stereo_) return;
    for (std::uint32_t i = 0; i < n; ++i) {
      std::int32_t a;
      std::int32_t b;
      audio::LeftRightToStereo(3, samples_[0][i], samples_[1][i], &a, &b);
      samples_[2][i] = b;
      samples_[3][i] = a;
    }
  }

  // Codes one frame of n samples per channel without writing it.
  void Plan(const std::uint8_t* bytes, std::uint32_t n, FramePlan* plan) {
    Deinterleave(bytes, n);
    plan->n = n;
    plan->mode = 0;
    plan->bits = 3 + (n != kFrameSamples ? 13 : 0);
    plan->codings.resize(channels_);
    if (stereo_) {
      // Left, right, side and mid, each coded once; a mode is a pair of them.
      // Every signal with the fixed predictors; the linear predictors for
      // the signals of the modes that look best so far. (A signal left
      // without them may still count its fixed Rice code here, never less
      // than its best.)
      for (std::uint32_t c = 0; c < 4; ++c) coder_.CodeFixed(samples_[c].data(), n, &codings_[c]);
      std::uint32_t order[kStereoModes] = {0, 1, 2, 3};
      auto modeBits = [&](std::uint32_t m) { return codings_[kPairs[m][0]].bits + codings_[kPairs[m][1]].bits; };
      std::sort(order, order + kStereoModes, [&](std::uint32_t a, std::uint32_t b) { return modeBits(a) < modeBits(b); });
      bool searched[4] = {};
      for (std::uint32_t t = 0; t < search_.stereoTrials && t < kStereoModes; ++t) {
        for (const std::uint32_t c : kPairs[order[t]]) {
          if (searched[c]) continue;
          coder_.AddLpc(samples_[c].data(), n, &codings_[c]);
          searched[c] = true;
        }
      }
      std::uint64_t best = UINT64_MAX;
      for (std::uint32_t m = 0; m < kStereoModes; ++m) {
        if (modeBits(m) < best) {
          best = modeBits(m);
          plan->mode = m;
        }
      }
      for (std::uint32_t k = 0; k < 2; ++k) {
        ChannelCoding& coding = codings_[kPairs[plan->mode][k]];
        coder_.Settle(n, &coding);
        plan->bits += coding.bits;
        std::swap(plan->codings[k], coding);
      }
    } else {
      for (std::uint32_t ch = 0; ch < channels_; ++ch) {
        coder_.Code(samples_[ch].data(), n, &codings_[ch]);
        plan->bits += codings_[ch].bits;
        std::swap(plan->codings[ch], codings_[ch]);
      }
    }
  }

  static void Emit(LzBitWriter& out, const FramePlan& plan) {
    out.PutBit(plan.n != kFrameSamples ? 1 : 0);
    out.Put(plan.mode, 2);
    if (plan.n != kFrameSamples) out.Put(plan.n, 13);
    for (const ChannelCoding& coding : plan.codings) ChannelCoder::Write(out, coding, plan.n);
  }

  std::uint32_t channels_;
  bool stereo_;
  AudioSearch search_;
  ChannelCoder coder_;
  std::vector<std::vector<std::int32_t>> samples_;
  std::vector<ChannelCoding> codings_;
  FramePlanner planner_;
  std::vector<std::vector<FramePlan>> plans_;  // per frame length tried
  std::uint32_t bestFrames_ = 0;
};

}  // namespace

ResultCode EncodeAudio(std::span<const std::uint8_t> file, const AudioLayout& layout,
                       const AudioEncoderOptions& options, AudioPackedStream* stream) {
  const std::uint32_t channels = layout.channels;
  if (channels == 0 || channels > Method5Decoder::kMaxChannels ||
      (layout.bitsPerSample != 8 && layout.bitsPerSample != 16) ||
      static_cast<std::uint64_t>(layout.leadBytes) + layout.sampleBytes + layout.trailBytes != file.size() ||
      layout.sampleBytes % AudioFrameUnit(channels, layout.bitsPerSample) != 0) {
    return kResultInvalidArgument;
  }

  std::uint8_t header[Method5Decoder::kHeaderBytes] = {};
  const std::uint32_t lengths[3] = {layout.leadBytes, layout.trailBytes, layout.sampleBytes};
  for (std::uint32_t f = 0; f < 3; ++f) {
    for (std::uint32_t b = 0; b < 4; ++b) header[4 * f + b] = static_cast<std::uint8_t>(lengths[f] >> (8 * b));
  }
  const std::uint8_t* lead = file.data();
  const std::uint8_t* samples = lead + layout.leadBytes;
  const std::uint8_t* trail = samples + layout.sampleBytes;
  // 8-bit samples: the header may declare one channel for any interleaving,
  // and one predictor and context running across the channels can code
  // smaller than one per channel (channels that move together); the higher
  // levels try both.
  std::uint32_t declared = channels;
  std::vector<std::uint8_t> coded;
  if (layout.bitsPerSample == 8) {
    coded = EncodeByteSamples({samples, layout.sampleBytes}, channels);
    if (channels > 1 && options.level >= kLevelTryingOneChannel) {
      std::vector<std::uint8_t> single = EncodeByteSamples({samples, layout.sampleBytes}, 1);
      if (single.size() < coded.size()) {
        coded.swap(single);
        declared = 1;
      }
    }
  }
  header[12] = static_cast<std::uint8_t>(declared);
  header[13] = static_cast<std::uint8_t>(layout.bitsPerSample);
  header[14] = options.independentStereo && channels == 2 && layout.bitsPerSample == 16 ? 1 : 0;

  LzBitWriter out;
  PutBytes(out, header, sizeof header);
  PutBytes(out, lead, layout.leadBytes);
  if (layout.bitsPerSample == 16) {
    auto frames = std::make_unique<FrameWriter>(options, channels);
    const std::uint32_t frameUnit = 2 * channels;
    for (std::uint32_t done = 0; done < layout.sampleBytes;) {
      const std::uint32_t left = (layout.sampleBytes - done) / frameUnit;
      const std::uint32_t n = left < frames->BlockSamples() ? left : frames->BlockSamples();
      frames->WriteBlock(out, samples + done, n);
      done += n * frameUnit;
    }
  } else {
    PutBytes(out, coded.data(), coded.size());
  }
  PutBytes(out, trail, layout.trailBytes);

  stream->bytes = out.Finish();
  std::uint32_t crc = Crc32Update(0xFFFFFFFFu, header, sizeof header);
  // Crc32Update takes 32-bit lengths.
  for (std::size_t at = 0; at < file.size();) {
    const std::size_t piece = file.size() - at < 0x40000000u ? file.size() - at : 0x40000000u;
    crc = Crc32Update(crc, file.data() + at, static_cast<std::uint32_t>(piece));
    at += piece;
  }
  stream->dataCrc = crc;
  return kResultOk;
}

}  // namespace lbx
