// The extractor state that the dispatcher and the decoders work on. The archive
// layer fills one of these for a pass; codecs never see the extractor itself.
#pragma once

#include <cstdint>

#include "codecs/PackedSource.h"
#include "codecs/UnpackRecord.h"
#include "platform/FileSystem.h"
#include "startup/ResultCode.h"

namespace lbx {

class BitReader;

// OnProgress(user value, percent 0 to 100, bytes of the last chunk): 1 goes on.
using ProgressFunction = std::int32_t (*)(std::uint32_t user, std::uint32_t percent, std::uint32_t chunkBytes);

struct DecodeContext {
  ResultCode* result;                  // the extractor's last result; decoders stop once it is non-zero
  UnpackRecord* unpack;                // the current entry's record
  PackedSource* input;                 // the entry's packed bytes
  BitReader* bits;                     // the bit reader over input, owned by the packed input
  const std::int32_t* discardOutput;   // non-zero: decode but do not write
  const platform::FileHandle* outputFile;
  ProgressFunction onProgress;         // null when not installed
  std::uint32_t onProgressUser;
};

// Sets the result unless one is already set (the first failure is the one kept).
inline void SetResult(DecodeContext& context, ResultCode code) {
  if (*context.result == kResultOk) *context.result = code;
}

}  // namespace lbx
