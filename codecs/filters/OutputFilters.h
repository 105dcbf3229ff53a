// The per-entry filter fields of a decoder's output step: which of the channel
// and image filters runs, from which output byte on, and their states. The
// window decoders and the PPM decoder each own one.
#pragma once

#include <cstdint>

#include "codecs/filters/ChannelFilter.h"
#include "codecs/filters/DeltaState.h"
#include "codecs/filters/ImageFilter.h"

namespace lbx {

struct OutputFilters {
  std::uint32_t channelCount;
  std::uint32_t sampleKind;
  std::uint32_t filterActive;   // a channel or image filter is in use for this entry
  std::uint32_t filterPending;  // the first filterStart bytes have not all passed yet
  std::int32_t filterStart;     // leading output bytes that pass unfiltered
  std::int32_t filterPassed;    // output bytes counted while filterPending is set
  DeltaState channels[kChannelStates];
  ImageFilterState image;

  // Clears the fields at the start of an entry; the states are reset by the
  // filter header that turns a filter on.
  void Clear() {
    channelCount = 0;
    sampleKind = 0;
    filterActive = 0;
    filterPending = 0;
    filterStart = 0;
    filterPassed = 0;
  }
};

}  // namespace lbx
