// Decoding throughput of method 7. With LBX_BENCH_FILE set (a tar of the
// corpus, say), on that file as the packer writes it at level 5 with the
// filters it picks: the figure to set against a peer's decoder. Without it, on
// a synthetic entry of about 8 MiB: a greedy parse of text-like and binary data
// into literals, new matches, repeat matches and repeated bytes, written with
// the test suite's stream writer (a fixed mix of steps, whatever the packer's
// parse does). Its eight-word text is far more predictable than real files,
// so it flatters branchy code. Bytes per second count decoded output. Both
// forms of the step loop are measured: fast:1 is the archiver's, fast:0 the
// stub's.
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
#include "packer/method7/Method7Encoder.h"
#include "tests/codecs/Method7StreamWriter.h"

namespace {

// Shared by the stream writer and by each decode request, which have to agree on it. At 4 MiB it
// is about half the entry, so the output runs past one full window.
constexpr std::uint32_t kWindow = 1u << 22;

using lbx::bench::MemoryInput;

struct Entry {
  std::vector<std::uint8_t> packed;
  std::size_t size = 0;
  std::uint32_t window = kWindow;
  std::uint8_t streamHeaderFlag = 0;
};

// LBX_BENCH_FILE packed at level 5; an empty entry when it is not set.
Entry FileEntry() {
  Entry e;
  const std::vector<std::uint8_t> bytes = lbx::bench::BenchFileBytes();
  if (bytes.empty()) return e;
  lbx::Method7EncoderOptions options;
  options.level = 5;
  options.sizeHint = bytes.size();
  lbx::Method7Encoder encoder(options);
  lbx::Method7PackedEntry out;
  if (encoder.Encode(bytes, false, &out) != lbx::kResultOk) return e;
  e.packed = std::move(out.bytes);
  e.size = bytes.size();
  e.window = encoder.DictionarySize();
  e.streamHeaderFlag = out.streamHeaderFlag;
  return e;
}

const Entry& SyntheticEntry() {
  static const Entry entry = [] {
    Entry fromFile = FileEntry();
    if (fromFile.size != 0) return fromFile;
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

// state.range(0): 1 for the fast step loop (what the archiver runs), 0 for
// the small one (what the stub runs).
void BM_Method7Decode(benchmark::State& state) {
  lbx::Method7Decoder::UseFastSteps(state.range(0) != 0);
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
      decoder->DecodeFile({entry.streamHeaderFlag, 0, entry.window});
      first = false;
      state.ResumeTiming();
    }
    record = lbx::UnpackRecord{};
    record.unpackedSize = entry.size;
    record.outputRemaining = entry.size;
    record.crcRegister = 0xFFFFFFFFu;
    result = lbx::kResultOk;
    input.Rewind();
    decoder->DecodeFile({entry.streamHeaderFlag, 0, entry.window});
    if (result != lbx::kResultOk) state.SkipWithError("stream did not decode");
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * entry.size));
  state.counters["ratio"] = static_cast<double>(entry.packed.size()) / static_cast<double>(entry.size);
}
BENCHMARK(BM_Method7Decode)->ArgName("fast")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
