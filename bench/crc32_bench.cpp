// Crc32Update beside zlib's crc32 on the same buffers. Both see identical data and
// sizes; zlib's result carries the customary inversions, which cost nothing here.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdint>
#include <random>
#include <vector>

#include "crypto/Crc32.h"

namespace {

const std::vector<unsigned char>& BenchBuffer() {
  static const std::vector<unsigned char> buffer = [] {
    std::vector<unsigned char> bytes(1u << 20);
    std::mt19937 generator(42);
    for (auto& b : bytes) {
      b = static_cast<unsigned char>(generator());
    }
    return bytes;
  }();
  return buffer;
}

void BM_Crc32Update(benchmark::State& state) {
  const auto size = static_cast<std::uint32_t>(state.range(0));
  const unsigned char* data = BenchBuffer().data();
  for (auto _ : state) {
    std::uint32_t crc = lbx::Crc32Update(0xFFFFFFFFu, data, size);
    benchmark::DoNotOptimize(crc);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * size);
}

void BM_ZlibCrc32(benchmark::State& state) {
  const auto size = static_cast<uInt>(state.range(0));
  const unsigned char* data = BenchBuffer().data();
  for (auto _ : state) {
    uLong crc = crc32(0, data, size);
    benchmark::DoNotOptimize(crc);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * size);
}

// The extractor feeds output chunks of up to 64 KiB; 4 KiB and 1 MiB bracket it.
BENCHMARK(BM_Crc32Update)->Arg(4 << 10)->Arg(64 << 10)->Arg(1 << 20);
BENCHMARK(BM_ZlibCrc32)->Arg(4 << 10)->Arg(64 << 10)->Arg(1 << 20);

}  // namespace

BENCHMARK_MAIN();
