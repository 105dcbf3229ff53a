// The forward data filters: what the packer does to an entry's bytes so that
// the decoder's output filters (codecs/filters/) give them back, and the
// filter header that announces them.
//
// The decoder filters each output chunk on its own, and its chunks end where
// the window ends and where the entry ends, so the forward filters walk the
// very same chunks: an entry that starts at window position w0 in a window of
// windowSize bytes has chunks that end at every multiple of windowSize counted
// from the window's start, then at the entry's end. Per chunk the decoder runs
// the channel or image filter (after the first filterStart bytes of the entry)
// and then the E8 transform, so the packer undoes them in the other order.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "codecs/filters/ChannelFilter.h"
#include "codecs/filters/DeltaState.h"
#include "codecs/filters/ImageFilter.h"
#include "packer/lz/LzBitWriter.h"
#include "startup/ResultCode.h"

namespace lbx {

struct LzFilterSettings {
  bool e8 = false;

  bool channel = false;
  std::uint32_t sampleKind = 0;    // 0: 8-bit channels, 1: one 16-bit channel, 2: 8-bit with eight distances
  std::uint32_t channelCount = 1;  // sample kind 0: 1 to 4 interleaved channels
  std::uint32_t channelStart = 0;  // leading bytes that pass unfiltered

  bool image = false;
  std::uint32_t imageStart = 0;
  std::uint32_t width = 0;  // pixels of 3 bytes per row
  std::int32_t periodStep = 0;
  std::int32_t periodLimit = 0;
  std::uint32_t growth = 0;

  bool Any() const { return e8 || channel || image; }
  // The unpackFlags of the header.
  std::uint32_t Flags() const;
  // The filter header as the decoder reads it, bytes through the bit stream.
  void WriteHeader(LzBitWriter& out) const;
};

// The forward filters of one entry applied piece by piece, so that an entry
// need not be in memory at once: every piece but the last must end where a
// decoder chunk ends (PieceLimit bytes from the current position, or any
// whole number of chunks beyond).
class ForwardFilterRun {
 public:
  ForwardFilterRun(const LzFilterSettings& settings, std::uint32_t windowStart, std::uint32_t windowSize,
                   std::uint64_t entrySize);
  // Filters the entry's next count bytes in place. False when the E8 transform
  // cannot represent one of the call operands (see ApplyForwardFilters).
  bool Apply(std::uint8_t* data, std::size_t count);
  // Bytes from the current position to the end of its chunk.
  std::uint32_t PieceLimit() const { return windowSize_ - ring_; }

 private:
  LzFilterSettings settings_;
  DeltaState states_[kChannelStates];
  ImageFilterState image_{};
  std::int64_t start_ = 0;
  bool pending_ = true;
  std::int64_t passed_ = 0;
  std::int32_t fileSize_ = 0;
  std::uint64_t offset_ = 0;
  std::uint32_t ring_ = 0;
  std::uint32_t windowSize_ = 0;
};

// The bytes of the next piece of an entry that goes through the filters
// offset bytes in: whole decoder chunks of a window of windowSize bytes whose
// entry begins windowStart bytes into it, at least one chunk, as many as fit
// in most.
inline std::uint64_t WholeChunkPiece(std::uint32_t windowStart, std::uint32_t windowSize, std::uint64_t offset,
                                     std::uint64_t most) {
  std::uint64_t want = windowSize - ((windowStart + offset) & (windowSize - 1));
  while (want + windowSize <= most) want += windowSize;
  return want;
}

// Whether the E8 transform can represent every call operand of an entry of
// size bytes that is read piece by piece from its start (a file packer's
// reading before the one that packs it): next(done, &data, &count) reads the
// piece done bytes in, count 0 at the end, each piece but the last ending
// where a decoder chunk ends. 0 with *representable set, or the read's
// failure.
template <class NextPiece>
ResultCode E8RepresentsEntry(std::uint32_t windowStart, std::uint32_t windowSize, std::uint64_t size,
                             NextPiece next, bool* representable) {
  LzFilterSettings e8;
  e8.e8 = true;
  ForwardFilterRun check(e8, windowStart, windowSize, size);
  *representable = true;
  for (std::uint64_t done = 0;;) {
    std::uint8_t* data = nullptr;
    std::size_t count = 0;
    const ResultCode read = next(done, &data, &count);
    if (read != kResultOk) return read;
    if (count == 0) return kResultOk;
    done += count;
    if (!check.Apply(data, count)) {
      *representable = false;
      return kResultOk;
    }
  }
}

// Filters data (the whole entry) in place. False when the E8 transform cannot
// represent one of the entry's call operands (the decoder's mapping misses a
// few values); the data are then unusable and the caller goes without E8.
bool ApplyForwardFilters(const LzFilterSettings& settings, std::vector<std::uint8_t>& data, std::uint32_t windowStart,
                         std::uint32_t windowSize);

// The filters this content calls for: E8 for x86 code, the channel filter for
// sound (WAV), the image filter for 24-bit pixels (BMP), each only when a
// look at the data shows that it pays (for images a trial, ImageFilterTrial.h,
// which the packing level, 1 to 9, makes quicker at the lowest levels).
LzFilterSettings ChooseFilters(std::span<const std::uint8_t> data, std::uint32_t level = 9);

}  // namespace lbx
