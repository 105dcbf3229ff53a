// Throughput of method 6: the PPM encoder at several model orders and the
// decoder on what it produced. The input is the file named by LBX_BENCH_FILE,
// or a built-in mix of text-like, binary and random data. Bytes per second
// count unpacked data; the counter "ratio" is the packed size as a share of
// the input. bench/compare-peers sets the same input beside 7-Zip's PPMd.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "bench/BenchInput.h"
#include "codecs/BitReader.h"
#include "codecs/DecodeContext.h"
#include "codecs/ppm/PpmDecoder.h"
#include "packer/ppm/PpmEncoder.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes MixedInput() {
  std::mt19937 random(5);
  static const char* const kWords[] = {"the ", "model ", "of ", "context ", "symbol ", "escape ", "and ", "order\n"};
  Bytes out;
  while (out.size() < (6u << 20)) {
    for (int i = 0; i < 3000; ++i) {
      for (const char* c = kWords[random() % 8]; *c != 0; ++c) out.push_back(static_cast<std::uint8_t>(*c));
    }
    for (std::uint32_t i = 0; i < 2000; ++i) {
      const std::uint32_t v = i * 12 + random() % 4;
      for (int k = 0; k < 4; ++k) out.push_back(static_cast<std::uint8_t>(v >> (8 * k)));
    }
    for (int i = 0; i < 500; ++i) out.push_back(static_cast<std::uint8_t>(random()));
  }
  return out;
}

const Bytes& Input() {
  static const Bytes input = lbx::bench::BenchFileOr(MixedInput);
  return input;
}

lbx::PpmStreamOptions Options(std::int64_t order) {
  lbx::PpmStreamOptions options;
  options.maxOrder = static_cast<std::uint32_t>(order);
  options.memoryMiB = 64;
  options.chooseFilters = false;
  return options;
}

using lbx::bench::MemoryInput;

void BM_PpmEncode(benchmark::State& state) {
  const Bytes& input = Input();
  std::size_t packed = 0;
  for (auto _ : state) {
    lbx::PpmEncoder encoder;
    lbx::PpmPackedStream stream;
    if (encoder.Encode(input, Options(state.range(0)), &stream) != lbx::kResultOk) state.SkipWithError("encode");
    packed = stream.bytes.size();
    benchmark::DoNotOptimize(stream.bytes.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * input.size()));
  state.counters["ratio"] = static_cast<double>(packed) / static_cast<double>(input.size());
}

void BM_PpmDecode(benchmark::State& state) {
  const Bytes& input = Input();
  lbx::PpmEncoder encoder;
  lbx::PpmPackedStream stream;
  if (encoder.Encode(input, Options(state.range(0)), &stream) != lbx::kResultOk) state.SkipWithError("encode");
  MemoryInput source(stream.bytes);
  auto bits = std::make_unique<lbx::BitReader>();
  bits->Attach(&source);
  lbx::UnpackRecord record{};
  lbx::ResultCode result = lbx::kResultOk;
  const std::int32_t discard = 1;
  const lbx::platform::FileHandle file = lbx::platform::kInvalidFileHandle;
  lbx::DecodeContext context{&result, &record, &source, bits.get(), &discard, &file, nullptr, 0};
  for (auto _ : state) {
    lbx::PpmDecoder decoder;  // a new pass: the model's heap is allocated anew, as the extractor does
    if (decoder.Setup(context) != lbx::kResultOk) state.SkipWithError("setup");
    record = lbx::UnpackRecord{};
    record.unpackedSize = input.size();
    record.crcRegister = 0xFFFFFFFFu;
    result = lbx::kResultOk;
    source.Rewind();
    decoder.DecodeFile({stream.streamHeaderFlag, 0, 0});
    if (result != lbx::kResultOk || record.crcRegister != stream.dataCrc) state.SkipWithError("decode");
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * input.size()));
}

BENCHMARK(BM_PpmEncode)->Arg(4)->Arg(6)->Arg(8)->Arg(16)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_PpmDecode)->Arg(4)->Arg(6)->Arg(8)->Arg(16)->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace

BENCHMARK_MAIN();
