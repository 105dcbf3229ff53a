// Crc32Update (the form picked for this processor), each of its two forms, and
// zlib's crc32, on the same buffers. zlib's result carries the customary
// inversions, which cost nothing here.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdint>
#include <random>
#include <vector>

#include "crypto/CpuFeatures.h"
#include "crypto/Crc32.h"
#include "crypto/Crc32Forms.h"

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

using UpdateFunction = std::uint32_t (*)(std::uint32_t, const void*, std::uint32_t);

void RunUpdate(benchmark::State& state, UpdateFunction update) {
  const auto size = static_cast<std::uint32_t>(state.range(0));
  const unsigned char* data = BenchBuffer().data();
  for (auto _ : state) {
    std::uint32_t crc = update(0xFFFFFFFFu, data, size);
    benchmark::DoNotOptimize(crc);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * size);
}

void BM_Crc32Update(benchmark::State& state) { RunUpdate(state, lbx::Crc32Update); }

void BM_Crc32Portable(benchmark::State& state) { RunUpdate(state, lbx::Crc32UpdatePortable); }

void BM_Crc32Clmul(benchmark::State& state) {
  if (!lbx::CpuHasPclmul()) {
    state.SkipWithError("no carry-less multiply on this processor");
    return;
  }
  RunUpdate(state, lbx::Crc32UpdateClmul);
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

// The extractor feeds output chunks of up to 64 KiB and checks blocks of a few
// dozen bytes; 16 to 256 bytes show where the multiply form starts to pay (the
// length at which Crc32Update switches), 4 KiB and 1 MiB bracket the chunks.
void Sizes(benchmark::internal::Benchmark* b) {
  for (int size : {16, 32, 48, 64, 128, 256, 4 << 10, 64 << 10, 1 << 20}) b->Arg(size);
}

BENCHMARK(BM_Crc32Update)->Apply(Sizes);
BENCHMARK(BM_Crc32Portable)->Apply(Sizes);
BENCHMARK(BM_Crc32Clmul)->Apply(Sizes);
BENCHMARK(BM_ZlibCrc32)->Apply(Sizes);

}  // namespace

BENCHMARK_MAIN();
