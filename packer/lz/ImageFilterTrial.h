// Whether the image filter makes a bitmap pack smaller, found by packing a
// piece of it both ways. The filter's residuals help where colours change
// smoothly, but on drawings with flat areas and hard edges (icons) the pixels
// as they stand hold longer repeats than their residuals, and the filter
// loses; no cheap statistic of the residuals tells the two apart.
#pragma once

#include <cstdint>
#include <span>

#include "packer/lz/ForwardFilters.h"

namespace lbx {

// The bytes the trial packs: the start of the data up to the first pixels of
// the image filter and this many pixel bytes after them.
constexpr std::size_t kImageTrialBytes = 1u << 20;

// data: the file's start (its header and first pixels); image: settings with
// the image filter on (and nothing else); level: the level the file packs at
// (the lowest levels get a quicker trial). True when the trial packs smaller
// with the filter than without.
bool ImageFilterPays(std::span<const std::uint8_t> data, const LzFilterSettings& image, std::uint32_t level);

}  // namespace lbx
