// Method 0: the packed bytes are the content. Copied in chunks of up to 64 KiB,
// each reported, checked and written; never more than the unpacked size.
#include "codecs/DamagedData.h"
#include "codecs/Dispatch.h"
#include "codecs/ReportProgress.h"
#include "crypto/Crc32.h"
#include "startup/FileHelpers.h"

namespace lbx {

void StoredCopy(DecodeContext& context, DecoderSlots& slots) {
  if (slots.storedCopyBuffer == nullptr) {
    slots.storedCopyBuffer = new (std::nothrow) std::uint8_t[kStoredCopyBufferSize];
    if (slots.storedCopyBuffer == nullptr) {
      SetResult(context, kResultNoMemory);
      return;
    }
  }
  std::uint8_t* buffer = slots.storedCopyBuffer;
  UnpackRecord& unpack = *context.unpack;
  std::uint64_t remaining = unpack.unpackedSize;
  while (unpack.packedRemaining > 0) {
    std::int64_t got = context.input->ReadPacked(buffer, kStoredCopyBufferSize);
    // A truncated archive delivers nothing more (or a volume is missing): stop
    // here; the CRC comparison then tells the entry is damaged.
    if (got <= 0) break;
    std::uint64_t count = static_cast<std::uint64_t>(got);
    if (count > remaining) count = remaining;
    const std::uint32_t chunk = static_cast<std::uint32_t>(count);
    unpack.producedBytes += chunk;
    unpack.lastChunkSize = chunk;
    ReportProgress(context);
    remaining -= chunk;
    unpack.crcRegister = Crc32Update(unpack.crcRegister, buffer, chunk);
    if (*context.discardOutput == 0 && chunk != 0) {
      std::int64_t written = FileWrite(*context.outputFile, buffer, chunk);
      if (written != static_cast<std::int64_t>(chunk)) SetResult(context, kResultDiskFull);
    }
    if (*context.result != kResultOk) break;
  }
  // Packed data that end before the unpacked size cannot be the file the
  // header describes, even when what they hold passes the CRC check.
  (void)DamagedIf(context.result, remaining != 0);
}

}  // namespace lbx
