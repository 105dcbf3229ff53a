// Throughput of the digests and ciphers on 16 KiB buffers, the size of the
// packed-data chunks the extractor deciphers, plus the Blowfish key set-up,
// which runs once per directory block. bench/crypto-vs-openssl sets these
// against `openssl speed`.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "crypto/Aes.h"
#include "crypto/AesForms.h"
#include "crypto/Blowfish.h"
#include "crypto/CpuFeatures.h"
#include "crypto/Md5.h"
#include "crypto/Sha256.h"
#include "crypto/Sha512.h"

namespace {

// Must stay a multiple of 16: AesDecipher passes kChunk / 16 as the block count (16384 / 16 =
// 1024), and a remainder would be counted as processed without being deciphered.
constexpr std::size_t kChunk = 16384;

// The fixed seed yields the same bytes for each benchmark and each run, so their figures can be
// compared.
std::vector<std::uint8_t> RandomChunk() {
  std::mt19937 rng(42);
  std::vector<std::uint8_t> data(kChunk);
  for (auto& b : data) b = static_cast<std::uint8_t>(rng());
  return data;
}

// Key set-up and buffer filling stay outside the timed loop, so only deciphering is measured. The
// buffer is deciphered in place and not refilled: each iteration works on the previous one's
// output.
void AesDecipher(benchmark::State& state, std::uint32_t cipherType, bool useAesNi) {
  if (useAesNi && !lbx::CpuHasAesNi()) {
    // SkipWithError only marks the run as skipped; the return is what keeps the AES instructions
    // from being executed on a processor that lacks them.
    state.SkipWithError("no AES instructions on this processor");
    return;
  }
  lbx::AesKeySchedule schedule;
  lbx::SetupAesKey("benchmark", 9, lbx::kAesDecipher, cipherType, &schedule);
  std::vector<std::uint8_t> data = RandomChunk();
  for (auto _ : state) {
    if (useAesNi) {
      lbx::AesDecryptBlocksAesNi(data.data(), kChunk / 16, schedule);
    } else {
      lbx::AesDecryptBlocksTable(data.data(), kChunk / 16, schedule);
    }
    // Together these make the compiler treat the buffer as read and memory as changed, so the
    // deciphering can't be dropped as unused work.
    benchmark::DoNotOptimize(data.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kChunk));
}

void BM_Aes128DecipherTable(benchmark::State& state) { AesDecipher(state, lbx::kCipherAes128, false); }
void BM_Aes128DecipherAesNi(benchmark::State& state) { AesDecipher(state, lbx::kCipherAes128, true); }
void BM_Aes256DecipherTable(benchmark::State& state) { AesDecipher(state, lbx::kCipherAes256, false); }
void BM_Aes256DecipherAesNi(benchmark::State& state) { AesDecipher(state, lbx::kCipherAes256, true); }

// Init runs once and the context carries over, so the loop measures Update on one ever longer
// message, with no finishing step in the figure.
template <typename Context, void (*Init)(Context*), void (*Update)(Context*, const void*, std::uint32_t)>
void Digest(benchmark::State& state) {
  const std::vector<std::uint8_t> data = RandomChunk();
  Context context;
  Init(&context);
  for (auto _ : state) {
    Update(&context, data.data(), kChunk);
    benchmark::DoNotOptimize(&context);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kChunk));
}

void BM_Md5(benchmark::State& state) { Digest<lbx::Md5Context, lbx::Md5Init, lbx::Md5Update>(state); }
void BM_Sha256(benchmark::State& state) { Digest<lbx::Sha256Context, lbx::Sha256Init, lbx::Sha256Update>(state); }
void BM_Sha512(benchmark::State& state) { Digest<lbx::Sha512Context, lbx::Sha512Init, lbx::Sha512Update>(state); }

void BM_BlowfishDecipher(benchmark::State& state) {
  lbx::BlowfishKeySchedule schedule;
  lbx::BlowfishSetKey("benchmark", 9, &schedule);
  std::vector<std::uint8_t> data = RandomChunk();
  for (auto _ : state) {
    lbx::BlowfishDecrypt(data.data(), kChunk, &schedule);
    benchmark::DoNotOptimize(data.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kChunk));
}

// Here the key set-up itself is the timed work; no byte count is set, so the result is time per
// call instead of throughput.
void BM_BlowfishSetKey(benchmark::State& state) {
  lbx::BlowfishKeySchedule schedule;
  for (auto _ : state) {
    lbx::BlowfishSetKey("benchmark", 9, &schedule);
    benchmark::DoNotOptimize(&schedule);
  }
}

}  // namespace

// No Arg is registered because the buffer size is fixed by kChunk.
BENCHMARK(BM_Aes128DecipherTable);
BENCHMARK(BM_Aes128DecipherAesNi);
BENCHMARK(BM_Aes256DecipherTable);
BENCHMARK(BM_Aes256DecipherAesNi);
BENCHMARK(BM_Md5);
BENCHMARK(BM_Sha256);
BENCHMARK(BM_Sha512);
BENCHMARK(BM_BlowfishDecipher);
BENCHMARK(BM_BlowfishSetKey);

BENCHMARK_MAIN();
