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

// Pieces of the output step's small-buffer path: big enough that a file write
// and a CRC call per piece cost nothing, small enough to stay in the cache. A
// multiple of every channel filter's sample group (1 to 4 bytes, 2 for words).
constexpr std::uint32_t kPieceBytes = 65532;

// Writes a finished piece of the chunk to the output file and the CRC; false
// (with the result set) when the file takes fewer bytes.
bool Emit(DecodeContext& context, const std::uint8_t* bytes, std::uint32_t count) {
  UnpackRecord& record = *context.unpack;
  if (*context.discardOutput == 0) {
    const std::int64_t written = FileWrite(*context.outputFile, bytes, count);
    if (written != static_cast<std::int64_t>(count)) {
      SetResult(context, kResultDiskFull);
      return false;
    }
  }
  record.crcRegister = Crc32Update(record.crcRegister, bytes, count);
  return true;
}

// A chunk that only the channel filter or only the E8 transform changes, a
// piece at a time in the scratch buffer's first kPieceBytes + 4 bytes, instead
// of copying all of it there first: a chunk can be a whole window of
// megabytes, which would go through the cache and new pages twice.
void WriteInPieces(DecodeContext& context, OutputFilters& filters, bool channel, const std::uint8_t* bytes,
                   std::uint32_t count, std::uint8_t* scratch) {
  UnpackRecord& record = *context.unpack;
  const bool e8 = (record.unpackFlags & kUnpackE8Transform) != 0;
  E8Pieces calls(e8 ? count : 0, record);
  for (std::uint32_t from = 0; from < count;) {
    const std::uint32_t n = count - from < kPieceBytes ? count - from : kPieceBytes;
    if (channel) {
      std::memcpy(scratch, bytes + from, n);
      ChannelFilter(filters.channels, filters.sampleKind, filters.channelCount, scratch, n);
    } else {
      // The E8 step reads up to 4 bytes past a piece; the changes it makes
      // there come from the piece before.
      const std::uint32_t ahead = count - from - n < 4 ? count - from - n : 4;
      std::memcpy(scratch, bytes + from, n + ahead);
      calls.CarryInto(scratch);
      calls.Apply(scratch, from, from + n);
    }
    if (!Emit(context, scratch, n)) return;
    from += n;
  }
}

}  // namespace

void WriteOutput(DecodeContext& context, OutputFilters& filters, const std::uint8_t* bytes, std::uint32_t count,
                 std::uint8_t* scratch) {
  UnpackRecord& record = *context.unpack;
  const std::uint32_t flags = record.unpackFlags;
  const std::uint8_t* chunk = bytes;
  if (count == 0) return;

  const bool e8 = (flags & kUnpackE8Transform) != 0;
  if (count > kPieceBytes) {
    const bool channelOnly =
        filters.filterActive != 0 && filters.filterPending == 0 && (flags & kUnpackChannelFilter) != 0 && !e8;
    if (channelOnly || (e8 && filters.filterActive == 0)) {
      WriteInPieces(context, filters, channelOnly, bytes, count, scratch);
      return;
    }
  }

  if (filters.filterActive != 0) {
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

  if (e8) {
    if (chunk != scratch) {
      std::memcpy(scratch, bytes, count);
      chunk = scratch;
    }
    E8Transform(scratch, count, record);
  }
  Emit(context, chunk, count);
}

}  // namespace lbx
