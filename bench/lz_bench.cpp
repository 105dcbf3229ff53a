// Throughput of the LZ encoder (methods 1 to 4) at its levels and of the
// decoder on what it produced, beside zlib's deflate at levels 1, 6 and 9 on
// the same bytes. The input is the file named by LBX_BENCH_FILE, or a built-in
// mix of text-like, binary and random data. Each encoder benchmark reports the
// packed size as a share of the input in the counter "ratio". Each decoder
// benchmark also reports the fastest repetition ("min").
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <vector>

#include "bench/BenchInput.h"
#include "codecs/BitReader.h"
#include "codecs/DecodeContext.h"
#include "codecs/lz/LzDecoder.h"
#include "packer/lz/LzEncoder.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes MixedInput() {
  std::mt19937 random(5);
  static const char* const kWords[] = {"the ",   "window ", "of ",    "packed ", "data ",  "entry ",  "and ",
                                       "block ", "code ",   "table ", "length ", "filter ", "solid\n", "match "};
  Bytes data;
  while (data.size() < (6u << 20)) {
    // Text with a wide vocabulary, little-endian counters, and noise.
    for (int i = 0; i < 4000; ++i) {
      const char* word = kWords[random() % 14];
      data.insert(data.end(), word, word + std::strlen(word));
      if (random() % 7 == 0) data.push_back(static_cast<std::uint8_t>('a' + random() % 26));
    }
    for (std::uint32_t i = 0; i < 3000; ++i) {
      const std::uint32_t v = i * 12 + (random() % 4);
      const std::uint8_t* p = reinterpret_cast<const std::uint8_t*>(&v);
      data.insert(data.end(), p, p + 4);
    }
    for (int i = 0; i < 2000; ++i) data.push_back(static_cast<std::uint8_t>(random()));
  }
  return data;
}

const Bytes& Input() {
  static const Bytes input = lbx::bench::BenchFileOr(MixedInput);
  return input;
}

using lbx::bench::MemoryInput;

void BM_LzEncode(benchmark::State& state) {
  const Bytes& input = Input();
  lbx::LzEncoderOptions options;
  options.level = static_cast<std::uint32_t>(state.range(0));
  options.sizeHint = input.size();
  std::size_t packed = 0;
  for (auto _ : state) {
    lbx::LzEncoder encoder(options);
    lbx::LzPackedEntry entry;
    encoder.Encode(input, false, &entry);
    packed = entry.bytes.size();
    benchmark::DoNotOptimize(entry.bytes.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * input.size()));
  state.counters["ratio"] = static_cast<double>(packed) / static_cast<double>(input.size());
}

// The input packed at each level once, however many repetitions decode it
// (levels 5 to 9 encode at a few MB/s).
struct PackedAtLevel {
  lbx::LzPackedEntry entry;
  std::uint32_t dictionarySize = 0;
};

const PackedAtLevel& Packed(std::uint32_t level) {
  static std::map<std::uint32_t, PackedAtLevel> packed;
  auto found = packed.find(level);
  if (found != packed.end()) return found->second;
  const Bytes& input = Input();
  lbx::LzEncoderOptions options;
  options.level = level;
  options.sizeHint = input.size();
  lbx::LzEncoder encoder(options);
  PackedAtLevel& result = packed[level];
  encoder.Encode(input, false, &result.entry);
  result.dictionarySize = encoder.DictionarySize();
  return result;
}

double Fastest(const std::vector<double>& times) { return *std::min_element(times.begin(), times.end()); }

void BM_LzDecode(benchmark::State& state) {
  const Bytes& input = Input();
  const PackedAtLevel& packed = Packed(static_cast<std::uint32_t>(state.range(0)));
  const lbx::LzPackedEntry& entry = packed.entry;

  MemoryInput source(entry.bytes);
  lbx::BitReader bits;
  bits.Attach(&source);
  lbx::UnpackRecord record{};
  lbx::ResultCode result = lbx::kResultOk;
  const std::int32_t discard = 1;
  const lbx::platform::FileHandle none = lbx::platform::kInvalidFileHandle;
  lbx::DecodeContext context{&result, &record, &source, &bits, &discard, &none, nullptr, 0};
  lbx::LzDecoder decoder;
  decoder.Setup(context);
  const lbx::DecodeRequest request{entry.streamHeaderFlag, 0, packed.dictionarySize};
  for (auto _ : state) {
    record = lbx::UnpackRecord{};
    record.unpackedSize = input.size();
    record.outputRemaining = input.size();
    record.packedRemaining = static_cast<std::int64_t>(entry.bytes.size());
    record.callFileSize = static_cast<std::uint32_t>(input.size());
    record.crcRegister = 0xFFFFFFFFu;
    source.Rewind();
    decoder.DecodeFile(request);
    if (result != lbx::kResultOk || record.crcRegister != entry.dataCrc) state.SkipWithError("round trip failed");
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * input.size()));
}

void BM_ZlibCompress(benchmark::State& state) {
  const Bytes& input = Input();
  Bytes out(compressBound(static_cast<uLong>(input.size())));
  uLongf size = 0;
  for (auto _ : state) {
    size = static_cast<uLongf>(out.size());
    compress2(out.data(), &size, input.data(), static_cast<uLong>(input.size()), static_cast<int>(state.range(0)));
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * input.size()));
  state.counters["ratio"] = static_cast<double>(size) / static_cast<double>(input.size());
}

void BM_ZlibUncompress(benchmark::State& state) {
  const Bytes& input = Input();
  Bytes packed(compressBound(static_cast<uLong>(input.size())));
  uLongf size = static_cast<uLongf>(packed.size());
  compress2(packed.data(), &size, input.data(), static_cast<uLong>(input.size()), 6);
  Bytes out(input.size());
  for (auto _ : state) {
    uLongf outSize = static_cast<uLongf>(out.size());
    uncompress(out.data(), &outSize, packed.data(), size);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * input.size()));
}

BENCHMARK(BM_LzEncode)->DenseRange(1, 9)->Unit(benchmark::kMillisecond)->Iterations(1);
// With --benchmark_repetitions, "min" is the figure to compare on a shared
// machine: other load only ever makes a run slower.
BENCHMARK(BM_LzDecode)->Arg(1)->Arg(5)->Arg(9)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", Fastest);
BENCHMARK(BM_ZlibCompress)->Arg(1)->Arg(6)->Arg(9)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZlibUncompress)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", Fastest);

}  // namespace

BENCHMARK_MAIN();
