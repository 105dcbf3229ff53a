// Files of method 6: stream start, model parameters and the chunk loop.
#include "codecs/ppm/PpmDecoder.h"

#include <new>

#include "codecs/OutputStep.h"
#include "codecs/ReportProgress.h"
#include "codecs/filters/FilterHeader.h"

namespace lbx {

// Pulls a file's symbols from the model chunk by chunk and sends each chunk through the output
// step. Setup must succeed before DecodeFile, which uses the context, the model and both buffers
// without testing them. The model outlives the file, while the filters, the range coder and the
// byte count start afresh. Errors meet in the shared context result, which also stops the loop.
ResultCode PpmDecoder::Setup(DecodeContext& context) {
  context_ = &context;
  coder_.Attach(context.bits, context.result);
  model_.reset(new (std::nothrow) PpmModel());
  decoded_.reset(new (std::nothrow) std::uint8_t[kChunkBytes]);
  output_.reset(new (std::nothrow) std::uint8_t[kChunkBytes]);
  if (!model_ || !decoded_ || !output_) return kResultNoMemory;
  return kResultOk;
}

void PpmDecoder::DecodeFile(const DecodeRequest& request) {
  DecodeContext& context = *context_;
  UnpackRecord& record = *context.unpack;
  BitReader& bits = *context.bits;

  bits.Reset(context.result);
  filters_.Clear();
  if (request.streamHeaderFlag != 0) ReadFilterHeader(bits, context.result, record, filters_);
  std::uint64_t remaining = record.unpackedSize;

  coder_.Init();
  const std::uint32_t continueModel = coder_.DecodeDirectBits(1);
  std::uint32_t maxOrder = 0;
  std::uint32_t memoryMiB = 0;
  if (continueModel == 0) {
    maxOrder = coder_.DecodeDirectBits(8);
    memoryMiB = coder_.DecodeDirectBits(10);
  }
  if (*context.result != kResultOk) {
    // Damage the range decoder noticed in the parameters is damage of this file.
    if (*context.result == kResultInvalidData) *context.result = kResultCrcMismatch;
    return;
  }
  const ResultCode started = model_->Start(continueModel, maxOrder, memoryMiB);
  if (started != kResultOk) {
    SetResult(context, started);
    return;
  }

  // A size of 0 still reads the parameters and starts the model. 600000 bytes leave as 262144,
  // 262144 and 75712.
  while (remaining > 0 && *context.result == kResultOk) {
    const std::uint32_t chunk = remaining < kChunkBytes ? static_cast<std::uint32_t>(remaining) : kChunkBytes;
    // Symbols of a chunk that fails part way are dropped; the whole chunks before it are already
    // written.
    if (!model_->DecodeSymbols(coder_, decoded_.get(), chunk)) {
      SetResult(context, kResultCrcMismatch);
      break;
    }
    if (*context.result == kResultInvalidData) {
      // The range decoder ran dry on damaged data: same verdict.
      *context.result = kResultCrcMismatch;
      break;
    }
    WriteOutput(context, filters_, decoded_.get(), chunk, output_.get());
    record.producedBytes += chunk;
    record.lastChunkSize = chunk;
    ReportProgress(context);
    remaining -= chunk;
  }
}

}  // namespace lbx
