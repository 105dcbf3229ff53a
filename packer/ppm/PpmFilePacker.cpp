// Reading in pieces, packing and the stored fallback of method-6 files.
#include "packer/ppm/PpmFilePacker.h"

#include <algorithm>

#include "crypto/Crc32.h"
#include "packer/EntryData.h"

namespace lbx {

namespace {

constexpr PpmLevel kLevels[9] = {{3, 8},  {4, 16}, {4, 24},  {5, 32},  {6, 64},
                                 {8, 96}, {10, 128}, {12, 192}, {16, 256}};
constexpr std::uint8_t kMethodPpm = 6;
// What the filter choice looks at (the headers of sound and images, and its
// samples) lies near the beginning, as for the LZ methods.
constexpr std::uint32_t kChoiceBytes = 4u << 20;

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

PpmFilePacker::PpmFilePacker(std::uint32_t level, std::uint64_t totalBytes, bool solid, PpmModelRule rule)
    : level_(level), totalBytes_(totalBytes), solid_(solid), rule_(rule) {}

PpmStreamOptions PpmFilePacker::OptionsFor(std::uint64_t inputBytes) const {
  const PpmLevel level = rule_(level_, solid_ ? totalBytes_ : inputBytes);
  PpmStreamOptions options;
  options.continueModel = solid_ && encoder_.HasModel();
  options.maxOrder = level.order;
  options.memoryMiB = level.memoryMiB;
  return options;
}

void PpmFilePacker::SetHeader(const PpmPackedStream& stream, std::uint64_t size, std::uint64_t packedSize,
                              FileHeaderFields& header) const {
  header.unpackedSize = size;
  header.dataCrc = stream.dataCrc;
  if (!solid_ && packedSize >= size) {
    header.method = 0;
    header.streamHeaderFlag = 0;
    header.packedSize = size;
    return;
  }
  header.method = kMethodPpm;
  header.streamHeaderFlag = static_cast<std::uint8_t>(stream.streamHeaderFlag);
  header.packedSize = packedSize;
}

ResultCode PpmFilePacker::Pack(const std::string& path, FileHeaderFields& header, PackedSpool* packed) {
  packed->Clear();
  FileDataSource source;
  if (source.Open(path) != kResultOk) return kResultFileAccess;
  const std::int64_t fileSize = source.Size();
  if (fileSize < 0) return kResultFileAccess;
  const std::uint64_t size = static_cast<std::uint64_t>(fileSize);

  // The filters from the file's beginning; E8 only when the transform can
  // represent every call of the file, which takes one reading more.
  LzFilterSettings filters;
  if (size != 0) {
    const ResultCode read = ReadUpTo(source, static_cast<std::size_t>(std::min<std::uint64_t>(size, kChoiceBytes)), &piece_);
    if (read != kResultOk) return read;
    filters = ChooseFilters(piece_);
    if (source.Rewind() != kResultOk) return kResultFileAccess;
  }
  if (filters.e8) {
    const ResultCode checked = E8RepresentsEntry(
        0, kPpmChunkBytes, size,
        [&](std::uint64_t done, std::uint8_t** data, std::size_t* count) {
          const ResultCode read =
              ReadUpTo(source, static_cast<std::size_t>(std::min<std::uint64_t>(size - done, pieceBytes_)), &piece_);
          *data = piece_.data();
          *count = piece_.size();
          return read;
        },
        &filters.e8);
    if (checked != kResultOk) return checked;
    if (source.Rewind() != kResultOk) return kResultFileAccess;
  }

  const ResultCode begun = encoder_.Begin(OptionsFor(size), filters);
  if (begun != kResultOk) return begun;
  ForwardFilterRun run(filters, 0, kPpmChunkBytes, size);
  PpmPackedStream stream;
  std::uint64_t done = 0;
  for (;;) {
    // One byte more than the size says, at the end, to see the file has not
    // grown; every piece but the last is whole decoder chunks.
    const ResultCode read = ReadUpTo(source, static_cast<std::size_t>(std::min<std::uint64_t>(size - done + 1, pieceBytes_)), &piece_);
    if (read != kResultOk) return read;
    if (piece_.empty()) break;
    done += piece_.size();
    if (done > size) return kResultFileAccess;  // the file grew while it was read
    stream.dataCrc = Crc32Update(stream.dataCrc, piece_.data(), static_cast<std::uint32_t>(piece_.size()));
    // E8 was checked on the same bytes; a file that changed meanwhile fails here.
    if (filters.Any() && !run.Apply(piece_.data(), piece_.size())) return kResultFileAccess;
    if (!encoder_.AddPiece(piece_.data(), piece_.size())) return kResultInvalidArgument;
    encoder_.TakeBytes(&out_);
    const ResultCode spooled = packed->Append(out_);
    if (spooled != kResultOk) return spooled;
  }
  if (done != size) return kResultFileAccess;
  encoder_.Finish(&out_);
  const ResultCode spooled = packed->Append(out_);
  if (spooled != kResultOk) return spooled;
  stream.streamHeaderFlag = filters.Any() ? 1 : 0;
  SetHeader(stream, size, packed->Size(), header);
  if (header.method == 0) packed->Clear();
  return kResultOk;
}

ResultCode PpmFilePacker::PackBytes(const std::vector<std::uint8_t>& data, FileHeaderFields& header,
                                    std::vector<std::uint8_t>* packed) {
  PpmPackedStream stream;
  const ResultCode result = encoder_.Encode(data, OptionsFor(data.size()), &stream);
  if (result != kResultOk) return result;
  SetHeader(stream, data.size(), stream.bytes.size(), header);
  *packed = header.method == 0 ? data : std::move(stream.bytes);
  return kResultOk;
}

}  // namespace lbx
