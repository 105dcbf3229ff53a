// Delta residuals, byte models and the layout search of raw blocks.
#include "packer/lz/RawBlockEncoder.h"

#include <algorithm>
#include <cassert>
#include <cmath>

#include "packer/lz/ForwardDelta.h"

namespace lbx {

namespace {

// The decoder's raw-block models: 256 symbols, increment 8, limit 4096.
constexpr std::uint32_t kModelIncrement = 8;
constexpr std::uint32_t kModelLimit = 4096;

}  // namespace

RawBlockEncoder::RawBlockEncoder() {
  for (FrequencyModelEncoder& model : models_) model.Setup(256, kModelIncrement, kModelLimit);
}

void RawBlockEncoder::Code(const std::uint8_t* data, std::uint32_t count, const RawBlockLayout& layout) {
  residuals_.assign(data, data + count);
  std::uint8_t* r = residuals_.data();
  if (layout.sampleKind == 0) {
    for (DeltaState& delta : deltas_) delta.ByteReset(layout.deltaMode, DeltaState::kStartMask);
    if (layout.deltaChannels == 1) {
      ForwardDeltaBytes(deltas_[0], r, count);
    } else {
      ForwardDeltaInterleaved(deltas_, layout.deltaChannels, r, count);
    }
  } else {
    deltas_[0].WordReset(layout.deltaMode, DeltaState::kStartMask);
    ForwardDeltaWords(deltas_[0], r, count);
  }

  const std::uint32_t channels = layout.modelChannels;
  for (std::uint32_t k = 0; k < channels; ++k) models_[k].Reset();
  coded_.clear();
  RangeEncoder encoder(coded_);
  const std::uint32_t whole = count - count % channels;
  for (std::uint32_t i = 0; i < whole; i += channels) {
    for (std::uint32_t k = 0; k < channels; ++k) models_[k].Encode(encoder, r[i + k]);
  }
  encoder.Finish();
}

std::uint64_t RawBlockEncoder::BlockBits(const std::uint8_t* data, std::uint32_t count,
                                         const RawBlockLayout& layout) {
  Code(data, count, layout);
  return kHeaderBits + 8ull * (coded_.size() + count % layout.modelChannels);
}

RawBlockLayout RawBlockEncoder::ChooseLayout(const std::uint8_t* data, std::uint32_t count, std::uint32_t effort,
                                             std::uint64_t* bits) {
  // Plain bytes, interleaved 8-bit channels of 2 to 4 bytes (16-bit mono or
  // stereo, 24-bit pixels, 32-bit words) and 16-bit samples with the delta of
  // the previous or the second previous sample (mono and stereo sound).
  static constexpr RawBlockLayout kQuick[] = {
      {0, 0, 1, 1}, {0, 1, 1, 1}, {0, 1, 2, 2}, {0, 1, 4, 4}, {1, 0, 1, 2}, {1, 1, 1, 4}};
  static constexpr RawBlockLayout kMore[] = {
      {0, 1, 3, 3}, {0, 2, 1, 1}, {0, 0, 2, 2}, {0, 0, 4, 4}, {1, 0, 1, 4}, {1, 1, 1, 2}, {0, 0, 3, 3}};
  // The candidates compete on the first few kilobytes; the winner is priced
  // over the whole block.
  const std::uint32_t sample = count < kSampleBytes ? count : kSampleBytes;
  RawBlockLayout best = kQuick[0];
  std::uint64_t bestBits = ~0ull;
  auto consider = [&](const RawBlockLayout& layout) {
    const std::uint64_t b = BlockBits(data, sample, layout);
    if (b < bestBits) {
      bestBits = b;
      best = layout;
    }
  };
  if (effort >= 1) {
    for (const RawBlockLayout& layout : kQuick) consider(layout);
  }
  if (effort >= 2) {
    for (const RawBlockLayout& layout : kMore) consider(layout);
  }
  *bits = BlockBits(data, count, best);
  return best;
}

std::uint64_t RawBlockEncoder::EstimateBits(const std::uint8_t* data, std::uint32_t count) {
  // The order-0 entropy of the bytes, or of their differences at distance 1,
  // 2 or 4, whichever is least, over a sample: about what the adaptive models
  // reach after the delta channels have found their distance.
  const std::uint32_t n = count < 4 * kSampleBytes ? count : 4 * kSampleBytes;
  if (n < 64) return 0;
  double best = 8.0;
  for (const std::uint32_t distance : {0u, 1u, 2u, 4u}) {
    std::uint32_t histogram[256] = {};
    for (std::uint32_t i = distance; i < n; ++i) {
      ++histogram[static_cast<std::uint8_t>(data[i] - (distance != 0 ? data[i - distance] : 0))];
    }
    double entropy = 0;
    const double total = n - distance;
    for (const std::uint32_t h : histogram) {
      if (h != 0) entropy -= h * std::log2(h / total);
    }
    best = std::min(best, entropy / total);
  }
  // The models give every other value a count of at least 1, so even a run of
  // one byte value costs some 0.09 bits a byte (255 of about 4100): without
  // this floor long runs would be priced as raw blocks again and again.
  best = std::max(best, 0.09);
  return static_cast<std::uint64_t>(best * count) + kHeaderBits;
}

void RawBlockEncoder::Write(LzBitWriter& out, const std::uint8_t* data, std::uint32_t count,
                            const RawBlockLayout& layout) {
  assert(count >= 1 && count <= kMaxBytes);
  Code(data, count, layout);
  out.Put(1, 1);
  out.Put(layout.sampleKind, 1);
  out.Put(static_cast<std::uint32_t>(layout.deltaMode), 3);
  out.Put(layout.deltaChannels - 1, 2);
  out.Put(layout.modelChannels - 1, 2);
  out.Put(count, 15);
  for (std::uint8_t b : coded_) out.PutByte(b);
  for (std::uint32_t i = count - count % layout.modelChannels; i < count; ++i) out.PutByte(residuals_[i]);
}

}  // namespace lbx
