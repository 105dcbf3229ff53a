// Throughput of the output filters on what the packer's forward filters made:
// the image filter on a 24-bit bitmap (the file named by LBX_BENCH_FILE when
// it is one, else a made-up photo-like picture of 1920 x 1080), the E8
// transform on x86-like code and the channel filter on 16-bit stereo sound.
// Each decodes one chunk the size of the input, as a window at least that big
// delivers it.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "bench/BenchInput.h"
#include "codecs/UnpackRecord.h"
#include "codecs/filters/ChannelFilter.h"
#include "codecs/filters/E8Transform.h"
#include "codecs/filters/ImageFilter.h"
#include "packer/lz/ForwardFilters.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

void PutLe(Bytes& out, std::size_t at, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// Smooth shading with fine noise and a few hard edges, like a photo.
Bytes MadeUpBitmap() {
  const std::uint32_t width = 1920, height = 1080, rowBytes = width * 3;
  Bytes bmp(54 + rowBytes * height);
  bmp[0] = 'B';
  bmp[1] = 'M';
  PutLe(bmp, 2, static_cast<std::uint32_t>(bmp.size()), 4);
  PutLe(bmp, 10, 54, 4);
  PutLe(bmp, 14, 40, 4);
  PutLe(bmp, 18, width, 4);
  PutLe(bmp, 22, height, 4);
  PutLe(bmp, 26, 1, 2);
  PutLe(bmp, 28, 24, 2);
  std::mt19937 random(7);
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) {
      const double wave = 60 * std::sin(x * 0.004 + y * 0.007) + 40 * std::cos(y * 0.013);
      const bool edge = ((x / 200) + (y / 150)) % 5 == 0;
      for (std::uint32_t c = 0; c < 3; ++c) {
        const int v = 128 + static_cast<int>(wave * (c + 1) / 3) + (edge ? 50 : 0) + static_cast<int>(random() % 5);
        bmp[54 + y * rowBytes + x * 3 + c] = static_cast<std::uint8_t>(v);
      }
    }
  }
  return bmp;
}

const Bytes& Bitmap() {
  static const Bytes bitmap = [] {
    Bytes bytes = lbx::bench::BenchFileBytes();
    if (lbx::ChooseFilters(bytes).image) return bytes;
    return MadeUpBitmap();
  }();
  return bitmap;
}

void BM_ImageFilter(benchmark::State& state) {
  const Bytes& bitmap = Bitmap();
  const lbx::LzFilterSettings settings = lbx::ChooseFilters(bitmap);
  if (!settings.image) {
    state.SkipWithError("no 24-bit bitmap");
    return;
  }
  Bytes residuals = bitmap;
  lbx::ApplyForwardFilters(settings, residuals, 0, 1u << 30);
  const std::uint32_t start = settings.imageStart;
  const std::uint32_t count = static_cast<std::uint32_t>(bitmap.size()) - start;
  Bytes out(bitmap.size());
  for (auto _ : state) {
    lbx::ImageFilterState image;
    image.Reset(settings.width, settings.periodStep, settings.periodLimit, settings.growth);
    lbx::ImageFilter(image, residuals.data() + start, out.data() + start, count);
    benchmark::DoNotOptimize(out.data());
  }
  if (std::memcmp(out.data() + start, bitmap.data() + start, count) != 0) state.SkipWithError("wrong pixels");
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * count);
}

// Instruction-like bytes with a call opcode every few dozen bytes.
Bytes MadeUpCode() {
  std::mt19937 random(3);
  Bytes code(8u << 20);
  for (std::uint8_t& b : code) b = static_cast<std::uint8_t>(random() % 7 == 0 ? 0xE8 : random());
  return code;
}

void BM_E8Transform(benchmark::State& state) {
  const Bytes code = MadeUpCode();
  Bytes chunk(code.size());
  for (auto _ : state) {
    std::memcpy(chunk.data(), code.data(), code.size());
    lbx::UnpackRecord record{};
    record.callFileSize = static_cast<std::uint32_t>(code.size());
    lbx::E8Transform(chunk.data(), static_cast<std::uint32_t>(chunk.size()), record);
    benchmark::DoNotOptimize(chunk.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(code.size()));
}

// Stereo 16-bit sound through the 16-bit step (kind 1) or as four byte channels (kind 0).
void BM_ChannelFilter(benchmark::State& state) {
  const std::uint32_t sampleKind = static_cast<std::uint32_t>(state.range(0));
  const std::uint32_t channelCount = sampleKind == 0 ? 4 : 1;
  Bytes sound(4u << 20);
  for (std::size_t i = 0; i + 1 < sound.size(); i += 2) {
    const int v = static_cast<int>(9000 * std::sin(static_cast<double>(i) * 0.0021));
    PutLe(sound, i, static_cast<std::uint32_t>(v), 2);
  }
  Bytes chunk(sound.size());
  for (auto _ : state) {
    std::memcpy(chunk.data(), sound.data(), sound.size());
    lbx::DeltaState states[lbx::kChannelStates];
    lbx::ResetChannelFilter(states, sampleKind);
    lbx::ChannelFilter(states, sampleKind, channelCount, chunk.data(), static_cast<std::uint32_t>(chunk.size()));
    benchmark::DoNotOptimize(chunk.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(sound.size()));
}

}  // namespace

BENCHMARK(BM_ImageFilter)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_E8Transform)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChannelFilter)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
