#include "codecs/ReportProgress.h"

namespace lbx {

int ReportProgress(DecodeContext& context) {
  if (context.onProgress == nullptr) return 1;
  const UnpackRecord& unpack = *context.unpack;
  std::uint32_t percent = 0;
  if (unpack.unpackedSize != 0) {
    // Sizes are unsigned 64-bit; a product that does not fit (sizes above
    // 2^57) is taken from the quotient instead, which gives the same
    // percentage to within one.
    const std::uint64_t produced = unpack.producedBytes;
    const std::uint64_t total = unpack.unpackedSize;
    std::uint64_t value;
    if (produced <= UINT64_MAX / 100) {
      value = produced * 100 / total;
    } else {
      value = produced / (total / 100 == 0 ? 1 : total / 100);
    }
    percent = value > 100 ? 100 : static_cast<std::uint32_t>(value);
  }
  if (context.onProgress(context.onProgressUser, percent, unpack.lastChunkSize) == 1) return 1;
  SetResult(context, kResultCancelled);
  return 0;
}

}  // namespace lbx
