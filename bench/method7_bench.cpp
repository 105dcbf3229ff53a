// Decoding throughput of method 7 on a synthetic entry of about 8 MiB: a
// greedy parse of text-like and binary data into literals, new matches, repeat
// matches and repeated bytes, written with the test suite's stream writer (a
// fixed mix of steps, whatever the packer's parse does). Bytes per second
// count decoded output.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "bench/BenchInput.h"
#include "codecs/BitReader.h"
#include "codecs/DecodeContext.h"
#include "codecs/PackedSource.h"
#include "codecs/method7/Method7Decoder.h"
#include "tests/codecs/Method7StreamWriter.h"

namespace {

constexpr std::uint32_t kWindow = 1u << 22;

using lbx::bench::MemoryInput;

struct Entry {
  std::vector<std::uint8_t> packed;
  std::size_t size = 0;
};

const Entry& SyntheticEntry() {
  static const Entry entry = [] {
    lbx::test::Method7StreamWriter w(kWindow);
    w.BeginEntry(false);
    std::mt19937 random(7);
    static const char* const kWords[] = {"the ", "window ", "of ", "packed ", "data ", "entry ", "and ", "match "};
    while (w.output.size() < (8u << 20)) {
      const std::size_t have = w.output.size();
      const std::uint32_t pick = random() % 100;
      if (pick < 55 || have < 4096) {
        const char* word = kWords[random() % 8];
        for (const char* p = word; *p != 0; ++p) w.Literal(static_cast<std::uint8_t>(*p));
      } else if (pick < 60) {
        w.Literal(static_cast<std::uint8_t>(random()));
      } else if (pick < 80) {
        w.Match(3 + random() % 40, 1 + random() % static_cast<std::uint32_t>(have < kWindow ? have : kWindow));
      } else if (pick < 95) {
        w.Rep(random() % 4, 2 + random() % 20);
      } else if (pick < 98) {
        w.RepeatedByte();
      } else {
        w.LastRep();
      }
    }
    Entry e;
    e.packed = w.Finish();
    e.size = w.output.size();
    return e;
  }();
  return entry;
}

void BM_Method7Decode(benchmark::State& state) {
  const Entry& entry = SyntheticEntry();
  MemoryInput input(entry.packed);
  auto bits = std::make_unique<lbx::BitReader>();
  bits->Attach(&input);
  lbx::UnpackRecord record{};
  lbx::ResultCode result = lbx::kResultOk;
  const std::int32_t discard = 1;
  const lbx::platform::FileHandle file = lbx::platform::kInvalidFileHandle;
  lbx::DecodeContext context{&result, &record, &input, bits.get(), &discard, &file, nullptr, 0};
  auto decoder = std::make_unique<lbx::Method7Decoder>();
  if (decoder->Setup(context) != lbx::kResultOk) {
    state.SkipWithError("setup failed");
    return;
  }
  // The window is allocated at the first entry; that is not what is measured.
  bool first = true;
  for (auto _ : state) {
    if (first) {
      state.PauseTiming();
      input.Rewind();
      record = lbx::UnpackRecord{};
      decoder->DecodeFile({0, 0, kWindow});
      first = false;
      state.ResumeTiming();
    }
    record = lbx::UnpackRecord{};
    record.unpackedSize = entry.size;
    record.outputRemaining = entry.size;
    record.crcRegister = 0xFFFFFFFFu;
    result = lbx::kResultOk;
    input.Rewind();
    decoder->DecodeFile({0, 0, kWindow});
    if (result != lbx::kResultOk) state.SkipWithError("stream did not decode");
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * entry.size));
  state.counters["ratio"] = static_cast<double>(entry.packed.size()) / static_cast<double>(entry.size);
}
BENCHMARK(BM_Method7Decode)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
