#include "codecs/ReportProgress.h"

namespace lbx {

int ReportProgress(DecodeContext& context) {
  if (context.onProgress == nullptr) return 1;
  const UnpackRecord& unpack = *context.unpack;
  std::uint32_t percent = 0;
  if (unpack.unpackedSize != 0) {
    // Signed 64-bit as the format's own arithmetic; a product that does not fit
    // (sizes above 2^56) is taken from the quotient instead, which gives the
    // same percentage.
    std::int64_t produced = static_cast<std::int64_t>(unpack.producedBytes);
    std::int64_t total = static_cast<std::int64_t>(unpack.unpackedSize);
    std::int64_t value;
    if (produced >= 0 && produced <= INT64_MAX / 100) {
      value = produced * 100 / total;
    } else {
      value = produced / (total / 100 == 0 ? 1 : total / 100);
    }
    if (value < 0) value = 0;
    percent = value > 100 ? 100 : static_cast<std::uint32_t>(value);
  }
  if (context.onProgress(context.onProgressUser, percent, unpack.lastChunkSize) == 1) return 1;
  SetResult(context, kResultCancelled);
  return 0;
}

}  // namespace lbx
