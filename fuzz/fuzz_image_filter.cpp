// The image filter on arbitrary residuals and picture settings, chunk by
// chunk, against the per-byte step that the packer walks: the runs, vector
// passes and Paeth blocks must give the same bytes and the same state, and
// must not read or write outside the chunk whatever width a damaged header
// gives.
//
// Input: width (2 bytes, little-endian), flags (1 byte: bit 0 makes the width
// one that wraps in 32 bits, bits 1 to 3 the starting mode, modulo 5), period
// step and limit (2 bytes each, signed), growth flag (1 byte), chunk length
// (2 bytes, 0 for one chunk), then the residuals.
#include <cstdint>
#include <cstring>
#include <vector>

#include "codecs/filters/ImageFilter.h"
#include "codecs/filters/ImagePrediction.h"

namespace {

std::uint32_t Le16(const std::uint8_t* p) { return static_cast<std::uint32_t>(p[0] | (p[1] << 8)); }

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  constexpr std::size_t kHeader = 10;
  if (size < kHeader) return 0;
  std::uint32_t width = Le16(data);
  if ((data[2] & 1) != 0) width |= 0x55550000u;
  const std::int32_t startMode = ((data[2] >> 1) & 7) % 5;
  const std::int32_t step = static_cast<std::int16_t>(Le16(data + 3));
  const std::int32_t limit = static_cast<std::int16_t>(Le16(data + 5));
  const std::uint32_t growth = data[7];
  const std::size_t residualCount = size - kHeader;
  std::size_t chunk = Le16(data + 8);
  if (chunk == 0) chunk = residualCount;

  lbx::ImageFilterState fast;
  fast.Reset(width, step, limit, growth);
  fast.mode = startMode;
  lbx::ImageFilterState slow = fast;
  const std::uint8_t* residuals = data + kHeader;
  for (std::size_t at = 0; at < residualCount; at += chunk) {
    const std::uint32_t n = static_cast<std::uint32_t>(chunk < residualCount - at ? chunk : residualCount - at);
    // Exactly n bytes each, so that the sanitizers see any access past the chunk.
    std::vector<std::uint8_t> source(residuals + at, residuals + at + n);
    // Junk in both, as an older chunk in the decoder's buffer: a byte taken
    // before it is written shows, and a width of 0, whose row above is the
    // byte itself, reads the same junk on both sides.
    std::vector<std::uint8_t> out(n, 0xA5);
    lbx::ImageFilter(fast, source.data(), out.data(), n);
    std::vector<std::uint8_t> want(n, 0xA5);
    for (std::uint32_t i = 0; i < n; ++i) {
      if (i < 3) {
        want[i] = source[i];
        continue;
      }
      const lbx::ImagePredictions p = lbx::PredictImageByte(want.data(), i, slow.stride);
      want[i] = static_cast<std::uint8_t>(lbx::ImagePrediction(slow, p) + source[i]);
      lbx::UpdateImageState(slow, want[i], p);
    }
    Check(out == want);
    Check(fast.mode == slow.mode && fast.period == slow.period && fast.counter == slow.counter);
    Check(std::memcmp(fast.costs, slow.costs, sizeof(fast.costs)) == 0);
  }
  return 0;
}
