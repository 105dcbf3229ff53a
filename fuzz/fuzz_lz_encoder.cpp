// Packs arbitrary bytes with the LZ encoder under options that the first four
// bytes choose, and decodes the result with the LZ decoder: every entry must
// come back with its CRC and without a decoder error.
//   byte 0: level 1 to 9 (mod 9); bit 7 splits the data into three solid entries
//   byte 1: dictionary 32 KiB to 256 KiB (bits 0-1); block kind (bits 4-5:
//           cheaper, code only, raw only)
//   byte 2: table mode (bits 0-1), extended distances (bits 2-3), symbol
//           classes forbidden (bits 4-7 pick one of them)
//   byte 3: bit 0 E8, bit 1 channel filter (sample kind bits 2-3, channels
//           bits 4-5), bit 6 image filter, bit 7 a short block limit
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "fuzz/RoundTripFuzz.h"
#include "codecs/lz/LzDecoder.h"
#include "packer/lz/LzEncoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 4) return 0;
  lbx::LzEncoderOptions options;
  options.level = 1 + data[0] % 9;
  options.dictionarySize = 1u << (15 + (data[1] & 3));
  options.forcing.blockKind = static_cast<std::int32_t>((data[1] >> 4) & 3) % 3 - 1;
  if ((data[2] & 3) != 0) {
    options.forcing.block.anyTableMode = false;
    options.forcing.block.tableMode = static_cast<lbx::LzTableMode>((data[2] & 3) - 1);
  }
  options.forcing.block.extendedDistances = static_cast<std::int32_t>((data[2] >> 2) & 3) % 3 - 1;
  options.forcing.allowedClasses = lbx::kLzAllClasses & ~(1u << (data[2] >> 4));
  options.forcing.filtersFixed = true;
  lbx::LzFilterSettings& filters = options.forcing.filters;
  lbx::fuzzing::ReadFilterSwitches(data[3], &filters);
  filters.channelStart = data[0] & 15;
  filters.imageStart = data[1] >> 6;
  filters.width = 1 + data[2] % 40;
  filters.periodStep = 16 + data[0];
  filters.periodLimit = 64 * (1 + (data[1] & 15));
  if ((data[3] & 0x80) != 0) options.forcing.maxBlockSymbols = 1 + data[2];

  const std::vector<std::vector<std::uint8_t>> entries =
      lbx::fuzzing::SplitEntries(data + 4, size - 4, (data[0] & 0x80) != 0);

  lbx::LzEncoder encoder(options);
  lbx::fuzzing::DecodeHarness<lbx::LzDecoder> harness;
  if (!harness.Setup()) return 0;

  for (const std::vector<std::uint8_t>& entry : entries) {
    lbx::LzPackedEntry packed;
    if (encoder.Encode(entry, true, &packed) != lbx::kResultOk) std::abort();
    harness.BeginPacked(packed.bytes, entry.size()).callFileSize = static_cast<std::uint32_t>(entry.size());
    harness.decoder().DecodeFile({packed.streamHeaderFlag, 1u, encoder.DictionarySize()});
    if (!harness.EndedWith(packed.dataCrc)) std::abort();
  }
  return 0;
}
