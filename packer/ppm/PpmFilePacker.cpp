// Reading, packing and the stored fallback of method-6 files.
#include "packer/ppm/PpmFilePacker.h"

#include "packer/EntryData.h"

namespace lbx {

namespace {

// Packs a file with the PPM encoder, choosing order and memory from the level and the input size,
// and fills in the header fields that describe the result. Files of a solid run share one encoder
// and so must be packed in archive order. Outside a solid run, data that does not shrink is stored
// instead.
constexpr PpmLevel kLevels[9] = {{3, 8},  {4, 16}, {4, 24},  {5, 32},  {6, 64},
                                 {8, 96}, {10, 128}, {12, 192}, {16, 256}};
constexpr std::uint8_t kMethodPpm = 6;

}  // namespace

PpmLevel PpmLevelFor(std::uint32_t level, std::uint64_t inputBytes) {
  PpmLevel chosen = kLevels[(level < 1 ? 1 : level > 9 ? 9 : level) - 1];
  // Higher orders build more contexts per input byte.
  const std::uint64_t need = inputBytes * (chosen.order >= 8 ? 16 : 8);
  // At level 5, 1,000,000 bytes need 8,000,000 bytes of model, so doubling stops at 8 MiB instead
  // of the table's 64.
  std::uint32_t mib = 1;
  while (mib < chosen.memoryMiB && (static_cast<std::uint64_t>(mib) << 20) < need) mib *= 2;
  if (mib < chosen.memoryMiB) chosen.memoryMiB = mib;
  return chosen;
}

PpmFilePacker::PpmFilePacker(std::uint32_t level, std::uint64_t totalBytes, bool solid)
    : level_(level), totalBytes_(totalBytes), solid_(solid) {}

ResultCode PpmFilePacker::Pack(const std::string& path, FileHeaderFields& header, std::vector<std::uint8_t>* packed) {
  std::vector<std::uint8_t> data;
  const ResultCode read = ReadFileBytes(path, &data);
  if (read != kResultOk) return read;
  return PackBytes(data, header, packed);
}

ResultCode PpmFilePacker::PackBytes(const std::vector<std::uint8_t>& data, FileHeaderFields& header,
                                    std::vector<std::uint8_t>* packed) {
  const PpmLevel level = PpmLevelFor(level_, solid_ ? totalBytes_ : data.size());
  PpmStreamOptions options;
  // The first file of a solid run starts the model, as does the next one after a failure.
  options.continueModel = solid_ && encoder_.HasModel();
  options.maxOrder = level.order;
  options.memoryMiB = level.memoryMiB;
  PpmPackedStream stream;
  const ResultCode result = encoder_.Encode(data, options, &stream);
  if (result != kResultOk) return result;
  header.unpackedSize = data.size();
  header.dataCrc = stream.dataCrc;
  // A solid file keeps its coded form even when larger, since the next file continues from the
  // model state it leaves. An empty file outside a run is stored.
  if (!solid_ && stream.bytes.size() >= data.size()) {
    header.method = 0;
    header.streamHeaderFlag = 0;
    header.packedSize = data.size();
    *packed = data;
    return kResultOk;
  }
  header.method = kMethodPpm;
  header.streamHeaderFlag = static_cast<std::uint8_t>(stream.streamHeaderFlag);
  header.packedSize = stream.bytes.size();
  *packed = std::move(stream.bytes);
  return kResultOk;
}

}  // namespace lbx
