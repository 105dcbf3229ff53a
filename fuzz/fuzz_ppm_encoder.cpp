// Packs arbitrary bytes with the PPM encoder under options that the first
// three bytes choose, and decodes the result with the PPM decoder: every entry
// must come back with its CRC and without a decoder error.
//   byte 0: model order 2 to 64
//   byte 1: heap of 1 to 4 MiB (bits 0-1), small enough that long inputs
//           fill it and the model restarts; bit 7 splits the data into three
//           solid entries, the later ones continuing the first one's model
//   byte 2: bit 0 lets the content choose the forward filters; bit 1 feeds
//           the encoder in pieces of odd sizes instead of all at once
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "codecs/ppm/PpmDecoder.h"
#include "crypto/Crc32.h"
#include "fuzz/RoundTripFuzz.h"
#include "packer/ppm/PpmEncoder.h"

namespace {

// The stream of one entry fed in pieces (no filters: the pieces need not end
// where the filters' chunks do).
bool EncodeInPieces(lbx::PpmEncoder& encoder, const std::vector<std::uint8_t>& entry,
                    const lbx::PpmStreamOptions& options, lbx::PpmPackedStream* out) {
  if (encoder.Begin(options, lbx::LzFilterSettings{}) != lbx::kResultOk) return false;
  out->bytes.clear();
  out->streamHeaderFlag = 0;
  std::size_t done = 0;
  for (std::size_t step = 1; done < entry.size(); step = step * 3 + 1) {
    const std::size_t count = entry.size() - done < step ? entry.size() - done : step;
    if (!encoder.AddPiece(entry.data() + done, count)) return false;
    encoder.TakeBytes(&out->bytes);
    done += count;
  }
  encoder.Finish(&out->bytes);
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  lbx::PpmStreamOptions options;
  options.maxOrder = 2 + data[0] % 63;
  options.memoryMiB = 1 + (data[1] & 3);
  options.chooseFilters = (data[2] & 1) != 0;
  const bool pieces = (data[2] & 2) != 0;
  const std::vector<std::vector<std::uint8_t>> entries =
      lbx::fuzzing::SplitEntries(data + 3, size - 3, (data[1] & 0x80) != 0);

  lbx::PpmEncoder encoder;
  lbx::fuzzing::DecodeHarness<lbx::PpmDecoder> harness;
  if (!harness.Setup()) return 0;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const std::vector<std::uint8_t>& entry = entries[i];
    options.continueModel = i > 0;
    lbx::PpmPackedStream packed;
    if (pieces) {
      if (!EncodeInPieces(encoder, entry, options, &packed)) std::abort();
      packed.dataCrc = 0xFFFFFFFFu;
      if (!entry.empty()) {
        packed.dataCrc = lbx::Crc32Update(packed.dataCrc, entry.data(), static_cast<std::uint32_t>(entry.size()));
      }
    } else if (encoder.Encode(entry, options, &packed) != lbx::kResultOk) {
      std::abort();
    }
    harness.BeginPacked(packed.bytes, entry.size());
    harness.decoder().DecodeFile({packed.streamHeaderFlag, i > 0 ? 1u : 0u, 0});
    if (!harness.EndedWith(packed.dataCrc)) std::abort();
  }
  return 0;
}
