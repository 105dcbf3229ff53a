#include "packer/choice/MethodChooser.h"

#include <algorithm>
#include <vector>

#include "packer/lz/LzFilePacker.h"
#include "packer/ppm/PpmFilePacker.h"

namespace lbx {

namespace {

constexpr int kStored = 0;
constexpr int kPpm = 6;
constexpr int kAudio = 5;
constexpr int kLzOfLevel = -1;
// Method 7 at the levels that ask for the smallest archive, the LZ method of
// the level below them: method 7 packs programs some 10 % smaller, LZ packs
// and extracts several times faster.
constexpr int kStrongestLzClass = -2;
constexpr int kRangeCodedLz = 7;
constexpr int kFirstRangeCodedLevel = 7;

struct KindMethod {
  ContentKind kind;
  int method;  // kLzOfLevel: the LZ method of the level
};

constexpr KindMethod kMethods[] = {
    {ContentKind::Code, kStrongestLzClass},  // the LZ encoder adds E8 itself
    {ContentKind::Text, kPpm},
    {ContentKind::Wave, kAudio},
    // The image filter where a trial shows that it pays (see ImageFilterTrial.h);
    // method 7 packs bitmaps some 12 % smaller than LZ.
    {ContentKind::Bitmap, kStrongestLzClass},
    {ContentKind::Compressed, kStored},
    {ContentKind::Binary, kStrongestLzClass},
};

// Packed size of the sample under a method, or the sample's size when that fails.
std::uint64_t TrialSize(int method, std::span<const std::uint8_t> sample, int level) {
  const std::vector<std::uint8_t> data(sample.begin(), sample.end());
  FileHeaderFields header;
  std::vector<std::uint8_t> packed;
  ResultCode result;
  if (method == kPpm) {
    PpmFilePacker ppm(static_cast<std::uint32_t>(level), data.size(), false);
    result = ppm.PackBytes(data, header, &packed);
  } else {
    LzFilePacker lz(static_cast<std::uint32_t>(method), static_cast<std::uint32_t>(level), 0, data.size(),
                    data.size(), false);
    result = lz.PackBytes(data, header, &packed);
  }
  return result == kResultOk ? packed.size() : data.size();
}

}  // namespace

int LzMethodForLevel(int level) { return level <= 2 ? 1 : level <= 4 ? 2 : level <= 6 ? 3 : 4; }

bool HasEncoderFor(int method) { return method >= 0 && method <= 7; }

int PreferredMethod(ContentKind kind, int level) {
  for (const KindMethod& entry : kMethods) {
    if (entry.kind != kind) continue;
    if (entry.method == kStrongestLzClass) {
      return level >= kFirstRangeCodedLevel ? kRangeCodedLz : LzMethodForLevel(level);
    }
    return entry.method == kLzOfLevel ? LzMethodForLevel(level) : entry.method;
  }
  return LzMethodForLevel(level);
}

TextModel TextModelFor(int level, std::uint64_t inputBytes) {
  if (level < 9) return {};
  // Order 24 builds about 25 bytes of contexts per byte of text; the heap
  // stays within what the level promises the extractor needs (256 MiB).
  // Order 32 packs documentation under 1 % smaller again, but decodes 25 %
  // slower.
  constexpr std::uint64_t kHeapPerByte = 32;
  constexpr std::uint64_t kMostMiB = 256;
  const std::uint64_t mib = (inputBytes * kHeapPerByte + (1u << 20) - 1) >> 20;
  return {24, static_cast<std::uint32_t>(std::clamp<std::uint64_t>(mib, 1, kMostMiB))};
}

std::uint64_t SolidPieceBytes(int method) {
  // Nothing of method 5 passes from file to file: each sound packs on its
  // own, and so on a thread of its own.
  if (method == kAudio) return 0;
  // LZ's window is at most 8 MiB at the highest levels, so what lies farther
  // back is out of its reach anyway. PPM's model restarts when its memory is
  // full. Method 7 reaches 16 MiB back and gains from longer runs (36 MB of
  // programs pack 2 % smaller in two runs than in three, 4 % in one), but one
  // run packs on one parse thread: 32 MiB keeps its strongest levels at about
  // half the time of one run while keeping most of the gain.
  if (method == kRangeCodedLz) return 32ull << 20;
  return 16ull << 20;
}

int ChooseMethod(const ContentClass& content, std::span<const std::uint8_t> sample, std::uint64_t size, int level) {
  if (size == 0) return kStored;
  const int lz = LzMethodForLevel(level);
  int method = PreferredMethod(content.kind, level);
  if (!HasEncoderFor(method)) method = lz;
  if (content.kind == ContentKind::Text && !content.certain && method != lz) {
    const std::span<const std::uint8_t> trial = sample.first(std::min(sample.size(), kTrialSampleSize));
    if (TrialSize(lz, trial, level) <= TrialSize(method, trial, level)) method = lz;
  }
  return method;
}

}  // namespace lbx
