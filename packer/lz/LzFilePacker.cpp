// Reading, packing and the stored fallback of files for methods 1 to 4.
#include "packer/lz/LzFilePacker.h"

#include <algorithm>
#include <bit>

#include "crypto/Crc32.h"

namespace lbx {

namespace {

constexpr std::uint16_t kDictionaryFlagMask = 0x0F00;
// What the filter choice looks at: the headers of sound and images, and the
// samples it takes (1 MiB from where the data begin), are all near the
// beginning.
constexpr std::uint32_t kChoiceBytes = 4u << 20;

LzEncoderOptions OptionsFor(std::uint32_t level, std::uint32_t dictionarySize, std::uint64_t totalBytes) {
  LzEncoderOptions options;
  options.level = level;
  options.dictionarySize = dictionarySize;
  options.sizeHint = totalBytes;
  return options;
}

}  // namespace

bool IsLzDictionarySize(std::uint64_t size) {
  // has_single_bit is false for 0, and the test is made on the full 64 bits, so a size past 4 GiB
  // is refused and not cut down first.
  return std::has_single_bit(size) && size >= (1u << 15) && size <= (1u << 30);
}

// Outside a run a dictionary of 0 is settled here once, from largestFile + 1 so that an empty
// largest file does not turn into a hint of 0. In a run the 0 goes on to the encoder, which
// chooses from totalBytes. encoder_ is built from dictionarySize_, so that member must stay
// declared before it.
LzFilePacker::LzFilePacker(std::uint32_t method, std::uint32_t level, std::uint32_t dictionarySize,
                           std::uint64_t totalBytes, std::uint64_t largestFile, bool solid)
    : method_(method),
      level_(level),
      dictionarySize_(dictionarySize != 0 || solid ? dictionarySize
                                                   : LzEncoder::DefaultDictionarySize(level, largestFile + 1)),
      solid_(solid),
      encoder_(std::make_unique<LzEncoder>(OptionsFor(level, dictionarySize_, totalBytes))) {}

ResultCode LzFilePacker::Pack(const std::string& path, FileHeaderFields& header, PackedSpool* packed) {
  packed->Clear();
  FileDataSource source;
  if (source.Open(path) != kResultOk) return kResultFileAccess;
  const std::int64_t fileSize = source.Size();
  if (fileSize < 0) return kResultFileAccess;
  const std::uint64_t size = static_cast<std::uint64_t>(fileSize);
  if (!solid_) encoder_ = std::make_unique<LzEncoder>(OptionsFor(level_, dictionarySize_, size + 1));
  const std::uint32_t window = encoder_->DictionarySize();
  if (!IsLzDictionarySize(window)) return kResultInvalidArgument;
  const std::uint32_t windowStart = encoder_->WindowStart(solid_);

  // The filters from the file's beginning; a file that gets E8 is read once
  // more beforehand to see that the transform can represent every call in it.
  LzFilterSettings filters;
  if (size != 0) {
    const ResultCode read = ReadUpTo(source, static_cast<std::size_t>(std::min<std::uint64_t>(size, kChoiceBytes)), &piece_);
    if (read != kResultOk) return read;
    filters = ChooseFilters(piece_, level_);
    if (source.Rewind() != kResultOk) return kResultFileAccess;
  }
  if (filters.e8) {
    const ResultCode checked = E8RepresentsEntry(
        windowStart, window, size,
        [&](std::uint64_t done, std::uint8_t** data, std::size_t* count) {
          const ResultCode read = ReadPiece(source, window, windowStart, done, size - done, &piece_);
          *data = piece_.data();
          *count = piece_.size();
          return read;
        },
        &filters.e8);
    if (checked != kResultOk) return checked;
    if (source.Rewind() != kResultOk) return kResultFileAccess;
  }

  const ResultCode begun = encoder_->BeginEntry(size, solid_, filters);
  if (begun != kResultOk) return begun;
  ResultCode spooled = kResultOk;
  encoder_->SetOutput([&](std::vector<std::uint8_t>& bytes) {
    if (spooled == kResultOk) spooled = packed->Append(bytes);
    bytes.clear();
  });
  // The output goes to this call's spool only, whichever way the call ends.
  struct OutputReset {
    LzEncoder& encoder;
    ~OutputReset() { encoder.SetOutput(nullptr); }
  } reset{*encoder_};
  std::uint32_t crc = 0xFFFFFFFFu;
  std::uint64_t done = 0;
  for (;;) {
    // One byte more than the size says, at the end, to see the file has not grown.
    // Without filters any piece will do, so a large window needs no large piece.
    const ResultCode read = ReadPiece(source, filters.Any() ? window : 0, windowStart, done, size - done + 1, &piece_);
    if (read != kResultOk) return read;
    if (piece_.empty()) break;
    done += piece_.size();
    if (done > size) return kResultFileAccess;  // the file grew while it was read
    crc = Crc32Update(crc, piece_.data(), static_cast<std::uint32_t>(piece_.size()));
    encoder_->AddPiece(piece_.data(), piece_.size());
    if (spooled != kResultOk) break;
  }
  LzPackedEntry entry;
  encoder_->FinishEntry(crc, &entry);
  if (spooled == kResultOk) spooled = packed->Append(entry.bytes);
  if (spooled != kResultOk) return spooled;
  if (done != size) return kResultFileAccess;
  SetHeader(entry, size, packed->Size(), header);
  if (header.method == 0) packed->Clear();
  return kResultOk;
}

ResultCode LzFilePacker::ReadPiece(FileDataSource& source, std::uint32_t window, std::uint32_t start,
                                   std::uint64_t offset, std::uint64_t most, std::vector<std::uint8_t>* piece) const {
  // Whole decoder chunks of a window starting at start (the filters need
  // them whole), at least one, as many as fit in pieceBytes_; without a
  // window, pieceBytes_.
  const std::uint64_t want = window != 0 ? WholeChunkPiece(start, window, offset, pieceBytes_) : pieceBytes_;
  return ReadUpTo(source, static_cast<std::size_t>(std::min(want, most)), piece);
}

void LzFilePacker::SetHeader(const LzPackedEntry& entry, std::uint64_t size, std::uint64_t packedSize,
                             FileHeaderFields& header) const {
  header.unpackedSize = size;
  header.dataCrc = entry.dataCrc;
  header.flags = static_cast<std::uint16_t>(header.flags & ~kDictionaryFlagMask);
  if (!solid_ && packedSize >= size) {
    header.method = 0;
    header.streamHeaderFlag = 0;
    header.packedSize = size;
    return;
  }
  header.flags = static_cast<std::uint16_t>(header.flags | (entry.dictionaryIndex << 8));
  header.method = static_cast<std::uint8_t>(method_);
  header.streamHeaderFlag = entry.streamHeaderFlag;
  header.packedSize = packedSize;
}

ResultCode LzFilePacker::PackBytes(const std::vector<std::uint8_t>& data, FileHeaderFields& header,
                                   std::vector<std::uint8_t>* packed) {
  // (A size hint of 0 would mean "unknown" and bring the level's full window.)
  if (!solid_) encoder_ = std::make_unique<LzEncoder>(OptionsFor(level_, dictionarySize_, data.size() + 1));
  LzPackedEntry entry;
  const ResultCode result = encoder_->Encode(data, solid_, &entry);
  if (result != kResultOk) return result;
  SetHeader(entry, data.size(), entry.bytes.size(), header);
  *packed = header.method == 0 ? data : std::move(entry.bytes);
  return kResultOk;
}

}  // namespace lbx
