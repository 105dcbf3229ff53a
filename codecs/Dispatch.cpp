#include "codecs/Dispatch.h"

namespace lbx {

void DestroyDecoders(DecoderSlots& slots) {
  for (EntryDecoder*& decoder : slots.decoders) {
    delete decoder;
    decoder = nullptr;
  }
}

void ReleaseStoredCopyBuffer(DecoderSlots& slots) {
  delete[] slots.storedCopyBuffer;
  slots.storedCopyBuffer = nullptr;
}

namespace {

// Creates the kind's decoder on its first entry of the pass and runs it. A
// decoder that cannot be created or set up leaves its slot empty, so a later
// entry of the same method tries again.
void RunDecoder(DecodeContext& context, DecoderSlots& slots, DecoderKind kind, const DecodeRequest& request) {
  EntryDecoder*& slot = slots.decoders[kind];
  if (slot == nullptr) {
    DecoderFactory factory = FactoryFor(kind);
    if (factory == nullptr) {
      SetResult(context, kResultUnknownMethod);
      return;
    }
    EntryDecoder* decoder = factory();
    if (decoder == nullptr) {
      SetResult(context, kResultNoMemory);
      return;
    }
    if (decoder->Setup(context) != kResultOk) {
      delete decoder;
      SetResult(context, kResultNoMemory);
      return;
    }
    slot = decoder;
  }
  slot->DecodeFile(request);
}

}  // namespace

void DecodeEntry(DecodeContext& context, DecoderSlots& slots, const EntryCoding& entry,
                 EntryContinuation& continuation) {
  if (entry.version != 20) {
    SetResult(context, kResultUnsupportedVersion);
    return;
  }
  UnpackRecord& unpack = *context.unpack;
  unpack = UnpackRecord{};
  unpack.unpackedSize = entry.unpackedSize;
  unpack.outputRemaining = entry.unpackedSize;
  unpack.packedRemaining = static_cast<std::int64_t>(entry.packedSize);
  unpack.callFileSize = static_cast<std::uint32_t>(entry.unpackedSize);
  unpack.crcRegister = 0xFFFFFFFFu;
  continuation.expectedCrc = entry.dataCrc;

  const std::uint32_t solid = entry.flags & 4u;
  const std::uint32_t dictionarySize = 1u << (((entry.flags >> 8) & 15u) + 15u);
  switch (entry.method) {
    case 0:
      StoredCopy(context, slots);
      break;
    case 1:
    case 2:
    case 3:
    case 4:
      RunDecoder(context, slots, kDecoderLz, DecodeRequest{entry.streamHeaderFlag, solid, dictionarySize});
      break;
    case 5:
      RunDecoder(context, slots, kDecoderMethod5, DecodeRequest{0, 0, 0});
      break;
    case 6:
      RunDecoder(context, slots, kDecoderPpm, DecodeRequest{entry.streamHeaderFlag, solid, 0});
      break;
    case 7:
      RunDecoder(context, slots, kDecoderMethod7, DecodeRequest{entry.streamHeaderFlag, solid, dictionarySize});
      break;
    default:
      SetResult(context, kResultUnknownMethod);
      break;
  }

  // The verdict. Data that go on in another volume are checked when their last
  // part has been read; a CRC that matches keeps whatever result stands.
  if (continuation.entryContinues != 0) return;
  if (unpack.crcRegister == continuation.expectedCrc) return;
  const ResultCode result = *context.result;
  if (result == kResultCancelled || result == kResultNoMemory || result == kResultDiskFull) return;
  *context.result = entry.cipherType != 0 ? kResultWrongPassword : kResultCrcMismatch;
}

}  // namespace lbx
