#include "packer/lz/ImageFilterTrial.h"

#include <algorithm>

#include "packer/lz/LzEncoder.h"

namespace lbx {

namespace {

// A quick level: its verdict agrees with the strongest levels of both LZ
// methods on the bitmaps tried, at a fraction of their time.
constexpr std::uint32_t kTrialLevel = 3;

std::size_t PackedSize(std::span<const std::uint8_t> sample, const LzFilterSettings& filters) {
  LzEncoderOptions options;
  options.level = kTrialLevel;
  options.sizeHint = sample.size();
  options.forcing.filtersFixed = true;
  options.forcing.filters = filters;
  LzEncoder encoder(options);
  LzPackedEntry entry;
  // Without memory for the trial, the plain pixels are the safe guess.
  if (encoder.Encode(sample, false, &entry) != kResultOk) return 0;
  return entry.bytes.size();
}

}  // namespace

bool ImageFilterPays(std::span<const std::uint8_t> data, const LzFilterSettings& image) {
  if (image.imageStart >= data.size()) return false;
  const std::span<const std::uint8_t> sample =
      data.first(std::min<std::size_t>(data.size(), static_cast<std::size_t>(image.imageStart) + kImageTrialBytes));
  const std::size_t plain = PackedSize(sample, LzFilterSettings{});
  return plain != 0 && PackedSize(sample, image) < plain;
}

}  // namespace lbx
