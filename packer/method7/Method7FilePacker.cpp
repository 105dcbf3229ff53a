// Reading, packing and the stored fallback of method-7 files.
#include "packer/method7/Method7FilePacker.h"

#include <algorithm>
#include <new>
#include <span>

#include "crypto/Crc32.h"
#include "packer/EntryData.h"

namespace lbx {

namespace {

constexpr std::uint16_t kDictionaryFlagMask = 0x0F00;
constexpr std::uint8_t kMethod7 = 7;
constexpr std::uint64_t kGiveUpMargin = 1u << 16;  // coded bytes beyond those read before a file is stored

Method7EncoderOptions OptionsFor(std::uint32_t level, std::uint32_t dictionarySize, std::uint64_t totalBytes,
                                 bool finderThread) {
  Method7EncoderOptions options;
  options.finderThread = finderThread;
  options.level = level;
  options.dictionarySize = dictionarySize;
  options.sizeHint = totalBytes;
  return options;
}

}  // namespace

Method7FilePacker::Method7FilePacker(std::uint32_t level, std::uint32_t dictionarySize, std::uint64_t totalBytes,
                                     std::uint64_t largestFile, bool solid, bool finderThread)
    : level_(level),
      dictionarySize_(dictionarySize != 0 || solid ? dictionarySize
                                                   : Method7Encoder::DefaultDictionarySize(level, largestFile + 1)),
      solid_(solid),
      finderThread_(finderThread),
      encoder_(std::make_unique<Method7Encoder>(OptionsFor(level, dictionarySize_, totalBytes, finderThread))) {}

ResultCode Method7FilePacker::Pack(const std::string& path, FileHeaderFields& header,
                                   std::vector<std::uint8_t>* packed) {
  // First reading: size, CRC, the filters from the first piece, and whether
  // E8 can represent the file; the second reading packs it piece by piece.
  FileDataSource source;
  if (source.Open(path) != kResultOk) return kResultFileAccess;
  std::size_t piece = 0;
  std::uint64_t size = 0;
  std::uint32_t crc = 0xFFFFFFFFu;
  LzFilterSettings filters;
  bool first = true;
  for (;;) {
    const ResultCode read = ReadPiece(source, pieceBytes_, 0, size, pieceBytes_, &piece);
    if (read != kResultOk) return read;
    if (piece == 0) break;
    if (first) filters = ChooseFilters(std::span<const std::uint8_t>(pieceBuffer_.get(), piece));
    first = false;
    crc = Crc32Update(crc, pieceBuffer_.get(), static_cast<std::uint32_t>(piece));
    size += piece;
  }
  if (!solid_) encoder_ = std::make_unique<Method7Encoder>(OptionsFor(level_, dictionarySize_, size + 1, finderThread_));
  const std::uint32_t windowStart = encoder_->WindowStart(solid_);
  if (filters.e8 && size != 0) {
    if (source.Rewind() != kResultOk) return kResultFileAccess;
    const ResultCode checked = E8RepresentsEntry(
        windowStart, encoder_->DictionarySize(), size,
        [&](std::uint64_t done, std::uint8_t** data, std::size_t* count) {
          const ResultCode read = ReadPiece(source, encoder_->DictionarySize(), windowStart, done, size - done, count);
          *data = pieceBuffer_.get();
          return read;
        },
        &filters.e8);
    if (checked != kResultOk) return checked;
  }

  if (source.Rewind() != kResultOk) return kResultFileAccess;
  const ResultCode begun = encoder_->BeginEntry(size, solid_, filters);
  if (begun != kResultOk) return begun;
  std::uint64_t done = 0;
  for (;;) {
    const ResultCode read = ReadPiece(source, encoder_->DictionarySize(), windowStart, done, size - done, &piece);
    if (read != kResultOk) return read;
    if (piece == 0) break;
    done += piece;
    encoder_->AddPiece(pieceBuffer_.get(), piece);
    // Outside a solid run a file that is not getting smaller is stored: no
    // need to hold a packed copy as large as the file.
    if (!solid_ && encoder_->CodedBytes() > done + kGiveUpMargin) {
      encoder_.reset();
      return StoreFile(size, crc, header, packed);
    }
  }
  if (done != size) return kResultFileAccess;  // the file shrank between the readings
  Method7PackedEntry entry;
  encoder_->FinishEntry(crc, &entry);
  return Finish(entry, size, header, packed, nullptr);
}

ResultCode Method7FilePacker::ReadPiece(FileDataSource& source, std::uint32_t window, std::uint32_t start,
                                        std::uint64_t offset, std::uint64_t limit, std::size_t* got) {
  // Whole decoder chunks of a window starting at start (the filters need them
  // whole), at least one, as many as fit in pieceBytes_. The buffer is kept
  // from piece to piece and file to file, and never cleared: only what a
  // file fills is touched. At most limit bytes are read, so that a window
  // far larger than the file needs no such buffer.
  const std::uint64_t want = std::min(WholeChunkPiece(start, window, offset, pieceBytes_), limit);
  if (pieceCapacity_ < want) {
    pieceBuffer_.reset(new (std::nothrow) std::uint8_t[want]);
    pieceCapacity_ = pieceBuffer_ ? static_cast<std::size_t>(want) : 0;
    if (!pieceBuffer_) return kResultNoMemory;
  }
  return ReadUpTo(source, pieceBuffer_.get(), static_cast<std::size_t>(want), got);
}

ResultCode Method7FilePacker::PackBytes(const std::vector<std::uint8_t>& data, FileHeaderFields& header,
                                        std::vector<std::uint8_t>* packed) {
  if (!solid_) encoder_ = std::make_unique<Method7Encoder>(OptionsFor(level_, dictionarySize_, data.size() + 1, finderThread_));
  Method7PackedEntry entry;
  const ResultCode result = encoder_->Encode(data, solid_, &entry);
  if (result != kResultOk) return result;
  return Finish(entry, data.size(), header, packed, &data);
}

ResultCode Method7FilePacker::StoreFile(std::uint64_t size, std::uint32_t crc, FileHeaderFields& header,
                                        std::vector<std::uint8_t>* packed) {
  encoder_ = std::make_unique<Method7Encoder>(OptionsFor(level_, dictionarySize_, size + 1, finderThread_));
  header.unpackedSize = size;
  header.dataCrc = crc;
  header.flags = static_cast<std::uint16_t>(header.flags & ~kDictionaryFlagMask);
  header.method = 0;
  header.streamHeaderFlag = 0;
  header.packedSize = size;
  packed->clear();  // the caller copies the file
  return kResultOk;
}

ResultCode Method7FilePacker::Finish(Method7PackedEntry& entry, std::uint64_t size, FileHeaderFields& header,
                                     std::vector<std::uint8_t>* packed, const std::vector<std::uint8_t>* data) {
  header.unpackedSize = size;
  header.dataCrc = entry.dataCrc;
  header.flags = static_cast<std::uint16_t>(header.flags & ~kDictionaryFlagMask);
  if (!solid_ && entry.bytes.size() >= size) {
    header.method = 0;
    header.streamHeaderFlag = 0;
    header.packedSize = size;
    if (data != nullptr) {
      *packed = *data;
    } else {
      packed->clear();  // the caller copies the file
    }
    return kResultOk;
  }
  header.flags = static_cast<std::uint16_t>(header.flags | (entry.dictionaryIndex << 8));
  header.method = kMethod7;
  header.streamHeaderFlag = entry.streamHeaderFlag;
  header.packedSize = entry.bytes.size();
  *packed = std::move(entry.bytes);
  return kResultOk;
}

}  // namespace lbx
