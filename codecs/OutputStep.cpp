// Filters, E8 transform, file write and CRC of one output chunk.
#include "codecs/OutputStep.h"

#include <cstring>

#include "codecs/filters/E8Transform.h"
#include "crypto/Crc32.h"
#include "startup/FileHelpers.h"

namespace lbx {

namespace {

// The channel filter wins when both filters are announced.
void RunFilter(OutputFilters& filters, std::uint32_t flags, const std::uint8_t* bytes, std::uint8_t* out,
               std::uint32_t count) {
  if ((flags & kUnpackChannelFilter) != 0) {
    std::memcpy(out, bytes, count);
    ChannelFilter(filters.channels, filters.sampleKind, filters.channelCount, out, count);
  } else if ((flags & kUnpackImageFilter) != 0) {
    ImageFilter(filters.image, bytes, out, count);
  } else {
    std::memcpy(out, bytes, count);
  }
}

}  // namespace

void WriteOutput(DecodeContext& context, OutputFilters& filters, const std::uint8_t* bytes, std::uint32_t count,
                 std::uint8_t* scratch) {
  UnpackRecord& record = *context.unpack;
  const std::uint32_t flags = record.unpackFlags;
  const std::uint8_t* chunk = bytes;

  if (filters.filterActive != 0 && count != 0) {
    if (filters.filterPending == 0) {
      RunFilter(filters, flags, bytes, scratch, count);
      chunk = scratch;
    } else {
      const std::int64_t passed = static_cast<std::int64_t>(filters.filterPassed) + count;
      if (passed <= filters.filterStart) {
        filters.filterPassed = static_cast<std::int32_t>(passed);
      } else {
        filters.filterPending = 0;
        // The unfiltered head of this chunk. A start above 2^31 - 1 reads as
        // negative; it then means "from the first byte", never a head of
        // negative length.
        std::int64_t head = static_cast<std::int64_t>(filters.filterStart) - filters.filterPassed;
        if (head < 0) head = 0;
        const std::uint32_t n = static_cast<std::uint32_t>(head);
        std::memcpy(scratch, bytes, n);
        RunFilter(filters, flags, bytes + n, scratch + n, count - n);
        chunk = scratch;
      }
    }
  }

  if ((flags & kUnpackE8Transform) != 0) {
    if (chunk != scratch) {
      std::memcpy(scratch, bytes, count);
      chunk = scratch;
    }
    E8Transform(scratch, count, record);
  }

  if (*context.discardOutput == 0 && count != 0) {
    const std::int64_t written = FileWrite(*context.outputFile, chunk, count);
    if (written != static_cast<std::int64_t>(count)) {
      SetResult(context, kResultDiskFull);
      return;
    }
  }
  if (count != 0) record.crcRegister = Crc32Update(record.crcRegister, chunk, count);
}

}  // namespace lbx
