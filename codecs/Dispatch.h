// DecodeEntry: turns one file entry's packed data into its content through the
// decoder of its method, and decides the entry's outcome by its CRC-32.
//
// The dispatcher sees the extractor only through the DecodeContext and two
// small records that the extractor owns: the decoder slots, which keep decoder
// objects from entry to entry within a pass (that is how solid archives carry
// their state), and the continuation record, which the packed input rewrites
// when the entry's data move on into the next volume.
#pragma once

#include <cstdint>

#include "codecs/DecodeContext.h"
#include "codecs/DecoderFactories.h"
#include "codecs/EntryDecoder.h"

namespace lbx {

// Decoder objects and the stored-copy buffer, owned by the extractor.
struct DecoderSlots {
  EntryDecoder* decoders[kDecoderKindCount];
  std::uint8_t* storedCopyBuffer;  // 64 KiB once the first stored entry needed it
};

inline constexpr std::uint32_t kStoredCopyBufferSize = 65536;

// Destroys the four decoder objects (the slots become empty).
void DestroyDecoders(DecoderSlots& slots);
// Releases the stored-copy buffer.
void ReleaseStoredCopyBuffer(DecoderSlots& slots);

// What DecodeEntry takes from the entry's file header.
struct EntryCoding {
  std::uint32_t version;           // only 20 is decoded
  std::uint32_t method;
  std::uint32_t flags;             // the header's blockFlags
  std::uint64_t packedSize;
  std::uint64_t unpackedSize;
  std::uint32_t dataCrc;           // raw CRC-32 register of the content
  std::uint32_t cipherType;        // 0: not encrypted
  std::uint32_t streamHeaderFlag;  // the stream begins with a filter header
};

// The part of the entry that a change of volume replaces: whether the data go
// on in a further volume, and the CRC to check against (that of the last part).
struct EntryContinuation {
  std::uint32_t entryContinues;
  std::uint32_t expectedCrc;
};

// Decodes one entry; the outcome is *context.result: unchanged on success,
// 28064 for another version, 28062 (encrypted) or 28063 when the content does
// not match its CRC (replacing any code set while decoding but 28001, 28003
// and 28004). An entry whose data still continue in another volume is not
// checked.
void DecodeEntry(DecodeContext& context, DecoderSlots& slots, const EntryCoding& entry,
                 EntryContinuation& continuation);

// Method 0: copies the packed bytes (up to the unpacked size) to the output.
void StoredCopy(DecodeContext& context, DecoderSlots& slots);

}  // namespace lbx
