// Throughput of the LZ raw blocks' parts on 16-bit stereo sound: the delta
// steps alone (16-bit words, interleaved bytes) and whole raw blocks (range-
// coded bytes under two models, then the 16-bit delta). Bytes per second count
// block bytes.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "bench/BenchInput.h"
#include "codecs/AdaptiveFrequencyModel.h"
#include "codecs/BitReader.h"
#include "codecs/RangeDecoder.h"
#include "codecs/PackedSource.h"
#include "codecs/filters/DeltaState.h"
#include "codecs/lz/RawBlockCoder.h"
#include "tests/codecs/BitWriter.h"
#include "tests/codecs/RangeEncoder.h"

namespace {

constexpr std::uint32_t kBlock = 32767;

// Two channels of two tones with a little noise, little-endian 16-bit.
std::vector<std::uint8_t> Sound(std::size_t bytes) {
  std::vector<std::uint8_t> out(bytes);
  std::uint32_t noise = 1;
  for (std::size_t i = 0; i + 1 < bytes; i += 2) {
    const double t = static_cast<double>(i / 4);
    noise = noise * 1103515245u + 12345u;
    const double v = 9000 * std::sin(t * 0.031) + 4000 * std::sin(t * 0.0071 + static_cast<double>(i % 4)) +
                     static_cast<double>((noise >> 16) % 64);
    const auto w = static_cast<std::uint16_t>(static_cast<std::int16_t>(v));
    out[i] = static_cast<std::uint8_t>(w);
    out[i + 1] = static_cast<std::uint8_t>(w >> 8);
  }
  return out;
}

void BM_DeltaWords(benchmark::State& state) {
  const std::vector<std::uint8_t> input = Sound(kBlock);
  std::vector<std::uint8_t> data(input.size());
  static lbx::DeltaState delta;
  for (auto _ : state) {
    std::memcpy(data.data(), input.data(), input.size());
    delta.WordReset(0, lbx::DeltaState::kStartMask);
    lbx::DeltaWords(delta, data.data(), kBlock);
    benchmark::DoNotOptimize(data.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kBlock);
}
BENCHMARK(BM_DeltaWords);

void BM_DeltaInterleavedBytes(benchmark::State& state) {
  const std::vector<std::uint8_t> input = Sound(kBlock);
  std::vector<std::uint8_t> data(input.size());
  static lbx::DeltaState deltas[4];
  for (auto _ : state) {
    std::memcpy(data.data(), input.data(), input.size());
    for (lbx::DeltaState& d : deltas) d.ByteReset(1, lbx::DeltaState::kStartMask);
    lbx::DeltaInterleavedBytes(deltas, 4, data.data(), kBlock);
    benchmark::DoNotOptimize(data.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kBlock);
}
BENCHMARK(BM_DeltaInterleavedBytes);

using lbx::bench::MemoryInput;

// One block of the sound's first differences of each byte lane (what the
// delta channels leave for the models), coded under `channels` models.
std::vector<std::uint8_t> CodedBlock(std::uint32_t channels) {
  const std::vector<std::uint8_t> sound = Sound(kBlock);
  lbx::test::BitWriter bits;
  lbx::test::RangeEncoder encoder;
  std::vector<lbx::test::FrequencyModelWriter> models(4, lbx::test::FrequencyModelWriter(256, 8, 4096));
  const std::uint32_t whole = kBlock - kBlock % channels;
  for (std::uint32_t i = 0; i < whole; ++i) {
    const std::uint8_t residual = static_cast<std::uint8_t>((i >= 4 ? sound[i - 4] : 0) - sound[i]);
    models[i % channels].Encode(encoder, residual);
  }
  encoder.Finish();
  encoder.WriteTo(bits);
  for (std::uint32_t i = whole; i < kBlock; ++i) bits.PutByte(0);
  return bits.Bytes();
}

void BM_RawBlock(benchmark::State& state) {
  const auto channels = static_cast<std::uint32_t>(state.range(0));
  const std::vector<std::uint8_t> packed = CodedBlock(channels);
  MemoryInput input(packed);
  lbx::BitReader reader;
  reader.Attach(&input);
  lbx::ResultCode result = lbx::kResultOk;
  static lbx::RawBlockCoder coder;
  (void)coder.Setup(&result, &reader);
  std::vector<std::uint8_t> out(kBlock);
  const lbx::RawBlockHeader header{1, 0, 1, channels, kBlock};
  for (auto _ : state) {
    input.Rewind();
    reader.Reset(&result);
    if (!coder.Decode(header, out.data())) state.SkipWithError("damaged");
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kBlock);
}
BENCHMARK(BM_RawBlock)->Arg(1)->Arg(2)->Arg(4);

// The same bytes through the general range decoder and Fenwick-tree models,
// without the delta step: what the raw blocks' own path is measured against.
void BM_RawBlockGeneralModels(benchmark::State& state) {
  const auto channels = static_cast<std::uint32_t>(state.range(0));
  const std::vector<std::uint8_t> packed = CodedBlock(channels);
  MemoryInput input(packed);
  lbx::BitReader reader;
  reader.Attach(&input);
  lbx::ResultCode result = lbx::kResultOk;
  lbx::RangeDecoder decoder;
  decoder.Attach(&reader, &result);
  lbx::AdaptiveFrequencyModel models[4];
  for (lbx::AdaptiveFrequencyModel& m : models) (void)m.Setup(&result, &decoder, 256, 8, 4096);
  std::vector<std::uint8_t> out(kBlock);
  const std::uint32_t whole = kBlock - kBlock % channels;
  for (auto _ : state) {
    input.Rewind();
    reader.Reset(&result);
    for (std::uint32_t k = 0; k < channels; ++k) models[k].Reset();
    decoder.Init();
    for (std::uint32_t i = 0; i < whole; ++i) out[i] = static_cast<std::uint8_t>(models[i % channels].DecodeSymbol());
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kBlock);
}
BENCHMARK(BM_RawBlockGeneralModels)->Arg(1)->Arg(2)->Arg(4);

}  // namespace

BENCHMARK_MAIN();
