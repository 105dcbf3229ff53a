// Reading the filter header and resetting the filters it turns on.
#include "codecs/filters/FilterHeader.h"

#include <cstdint>

namespace lbx {

namespace {

// Reads byteCount bytes as one little-endian number; false when the result
// code became non-zero before all of them were read.
bool ReadLe(BitReader& bits, const ResultCode* result, std::uint32_t byteCount, std::uint32_t* value) {
  std::uint32_t v = 0;
  for (std::uint32_t i = 0; i < byteCount; ++i) {
    if (*result != kResultOk) return false;
    // The first byte read lands in the lowest bits, so 0x34 then 0x12 gives 0x1234. byteCount must
    // not exceed 4, since a shift by 32 is undefined.
    v |= bits.ReadByte() << (8 * i);
  }
  *value = v;
  return true;
}

}  // namespace

void ReadFilterHeader(BitReader& bits, const ResultCode* result, UnpackRecord& record, OutputFilters& filters) {
  std::uint32_t flags = 0;
  if (!ReadLe(bits, result, 2, &flags)) return;
  // Stored before either block is read, so the flags stay set even if a block is then cut short.
  record.unpackFlags = flags;

  if ((flags & kUnpackChannelFilter) != 0) {
    std::uint32_t sampleKind = 0;
    std::uint32_t channelCount = 0;
    std::uint32_t start = 0;
    // The fields go into locals first, and || keeps them in stream order; a stop here leaves
    // filters untouched.
    if (!ReadLe(bits, result, 1, &sampleKind) || !ReadLe(bits, result, 1, &channelCount) ||
        !ReadLe(bits, result, 4, &start)) {
      return;
    }
    filters.sampleKind = sampleKind;
    filters.channelCount = channelCount;
    filters.filterStart = static_cast<std::int32_t>(start);
    filters.filterActive = 1;
    filters.filterPending = 1;
    filters.filterPassed = 0;
    ResetChannelFilter(filters.channels, sampleKind);
  }

  // Not an else: with flags 12 both blocks are in the stream, and skipping one would misalign
  // later reads. If this one is cut short, the channel settings above stand.
  if ((flags & kUnpackImageFilter) != 0) {
    std::uint32_t start = 0;
    std::uint32_t width = 0;
    std::uint32_t step = 0;
    std::uint32_t limit = 0;
    std::uint32_t growth = 0;
    if (!ReadLe(bits, result, 4, &start) || !ReadLe(bits, result, 4, &width) || !ReadLe(bits, result, 4, &step) ||
        !ReadLe(bits, result, 4, &limit) || !ReadLe(bits, result, 1, &growth)) {
      return;
    }
    filters.filterStart = static_cast<std::int32_t>(start);
    filters.filterActive = 1;
    filters.filterPending = 1;
    filters.filterPassed = 0;
    // A width of 100 gives a stride of 300 bytes.
    filters.image.Reset(width, static_cast<std::int32_t>(step), static_cast<std::int32_t>(limit), growth);
  }
}

}  // namespace lbx
