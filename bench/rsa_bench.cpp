// RSA as signatures use it, with a 1024-bit key of this build folder: the
// public operation (e = 65537) that opens every block of a signature check
// (four per check), and the private operation that signs (four per signed
// volume, three of them for the certificate).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "crypto/Rsa.h"
#include "packer/RsaPrivateKey.h"

namespace {

const lbx::RsaPrivateKey& Key() {
  static const lbx::RsaPrivateKey key = [] {
    lbx::RsaPrivateKey k;
    const std::string problem = lbx::ReadRsaPrivateKeyFile(std::string(LBX_BENCH_SIGNING_DIR) + "/signer-a.pem", &k);
    if (!problem.empty()) std::abort();
    return k;
  }();
  return key;
}

void OpenRsaBlockBench(benchmark::State& state) {
  const lbx::RsaPublicKey publicKey = lbx::RsaPublicKeyOf(Key());
  std::vector<std::uint8_t> payload(68, 0x3C);
  std::uint8_t block[128];
  lbx::SignRsaBlock(payload, Key(), block);
  std::uint8_t opened[128];
  std::uint32_t length = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(lbx::OpenRsaBlock(block, 128, publicKey, opened, &length));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(OpenRsaBlockBench);

void SignRsaBlockBench(benchmark::State& state) {
  std::vector<std::uint8_t> payload(68, 0x3C);
  std::uint8_t block[128];
  for (auto _ : state) {
    benchmark::DoNotOptimize(lbx::SignRsaBlock(payload, Key(), block));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(SignRsaBlockBench);

}  // namespace

BENCHMARK_MAIN();
