#include "packer/lz/ImageFilterTrial.h"

#include <algorithm>

#include "packer/lz/LzEncoder.h"

namespace lbx {

namespace {

// Level 3's verdicts on icons are within a few tenths of a percent of the
// best per file at the strongest levels of both LZ methods; level 1's cost
// 1 %, but take less than half the time (a trial at level 3 would take four
// times as long as packing at -mx1). Levels 1 and 2 use level 1's trial (level
// 2 itself is slow on flat pixels), the others level 3's.
constexpr std::uint32_t kStrongTrialLevel = 3;

std::size_t PackedSize(std::span<const std::uint8_t> sample, const LzFilterSettings& filters, std::uint32_t level) {
  LzEncoderOptions options;
  options.level = level;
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

bool ImageFilterPays(std::span<const std::uint8_t> data, const LzFilterSettings& image, std::uint32_t level) {
  if (image.imageStart >= data.size()) return false;
  const std::span<const std::uint8_t> sample =
      data.first(std::min<std::size_t>(data.size(), static_cast<std::size_t>(image.imageStart) + kImageTrialBytes));
  const std::uint32_t trialLevel = level < kStrongTrialLevel ? 1 : kStrongTrialLevel;
  const std::size_t plain = PackedSize(sample, LzFilterSettings{}, trialLevel);
  return plain != 0 && PackedSize(sample, image, trialLevel) < plain;
}

}  // namespace lbx
