// Reading, packing and the stored fallback of files for methods 1 to 4.
#include "packer/lz/LzFilePacker.h"

#include <bit>

#include "packer/EntryData.h"

namespace lbx {

namespace {

// Four bits hold an index of 0 to 15, enough for every dictionary from 2^15 to 2^30.
constexpr std::uint16_t kDictionaryFlagMask = 0x0F00;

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

ResultCode LzFilePacker::Pack(const std::string& path, FileHeaderFields& header, std::vector<std::uint8_t>* packed) {
  std::vector<std::uint8_t> data;
  const ResultCode read = ReadFileBytes(path, &data);
  if (read != kResultOk) return read;
  return PackBytes(data, header, packed);
}

ResultCode LzFilePacker::PackBytes(const std::vector<std::uint8_t>& data, FileHeaderFields& header,
                                   std::vector<std::uint8_t>* packed) {
  // (A size hint of 0 would mean "unknown" and bring the level's full window.)
  if (!solid_) encoder_ = std::make_unique<LzEncoder>(OptionsFor(level_, dictionarySize_, data.size() + 1));
  LzPackedEntry entry;
  const ResultCode result = encoder_->Encode(data, solid_, &entry);
  if (result != kResultOk) return result;
  header.unpackedSize = data.size();
  header.dataCrc = entry.dataCrc;
  // Cleared ahead of both ways out, so that a stored file keeps no dictionary bits from the header
  // it was given.
  header.flags = static_cast<std::uint16_t>(header.flags & ~kDictionaryFlagMask);
  // Equal size counts as no gain. An empty file gives 0 >= 0 and is thus stored whenever it is
  // outside a run.
  if (!solid_ && entry.bytes.size() >= data.size()) {
    header.method = 0;
    header.streamHeaderFlag = 0;
    header.packedSize = data.size();
    *packed = data;
    return kResultOk;
  }
  // A 1 MiB dictionary, 2^20, has index 5 and sets 0x0500.
  header.flags = static_cast<std::uint16_t>(header.flags | (entry.dictionaryIndex << 8));
  header.method = static_cast<std::uint8_t>(method_);
  header.streamHeaderFlag = entry.streamHeaderFlag;
  header.packedSize = entry.bytes.size();
  *packed = std::move(entry.bytes);
  return kResultOk;
}

}  // namespace lbx
