// Packs arbitrary bytes with the method-7 encoder under options that the
// first three bytes choose, and decodes the result with the method-7 decoder:
// every entry must come back with its CRC and without a decoder error.
//   byte 0: level 1 to 9 (mod 9); bit 7 splits the data into three solid entries
//   byte 1: dictionary 32 KiB to 256 KiB (bits 0-1); bit 2 fixes the filters
//           from byte 2 instead of choosing them from the content; bit 3
//           runs the match finder on its own thread
//   byte 2: bit 0 E8, bit 1 channel filter (sample kind bits 2-3, channels
//           bits 4-5), bit 6 image filter
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "fuzz/RoundTripFuzz.h"
#include "codecs/method7/Method7Decoder.h"
#include "packer/method7/Method7Encoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  lbx::Method7EncoderOptions options;
  options.level = 1 + data[0] % 9;
  options.dictionarySize = 1u << (15 + (data[1] & 3));
  options.filtersFixed = (data[1] & 4) != 0;
  options.finderThread = (data[1] & 8) != 0;
  lbx::LzFilterSettings& filters = options.filters;
  lbx::fuzzing::ReadFilterSwitches(data[2], &filters);
  filters.channelStart = data[0] & 15;
  filters.imageStart = data[1] >> 6;
  filters.width = 1 + data[1] % 40;
  filters.periodStep = 16 + data[0];
  filters.periodLimit = 64 * (1 + (data[1] >> 4));

  const std::vector<std::vector<std::uint8_t>> entries =
      lbx::fuzzing::SplitEntries(data + 3, size - 3, (data[0] & 0x80) != 0);

  lbx::Method7Encoder encoder(options);
  lbx::fuzzing::DecodeHarness<lbx::Method7Decoder> harness;
  if (!harness.Setup()) return 0;

  for (const std::vector<std::uint8_t>& entry : entries) {
    lbx::Method7PackedEntry packed;
    if (encoder.Encode(entry, true, &packed) != lbx::kResultOk) std::abort();
    harness.BeginPacked(packed.bytes, entry.size()).callFileSize = static_cast<std::uint32_t>(entry.size());
    harness.decoder().DecodeFile({packed.streamHeaderFlag, 1u, encoder.DictionarySize()});
    if (!harness.EndedWith(packed.dataCrc)) std::abort();
  }
  return 0;
}
