// Reading, packing and the stored fallback of method-7 files.
#include "packer/method7/Method7FilePacker.h"

#include "packer/EntryData.h"

namespace lbx {

namespace {

constexpr std::uint16_t kDictionaryFlagMask = 0x0F00;
constexpr std::uint8_t kMethod7 = 7;

Method7EncoderOptions OptionsFor(std::uint32_t level, std::uint32_t dictionarySize, std::uint64_t totalBytes) {
  Method7EncoderOptions options;
  options.level = level;
  options.dictionarySize = dictionarySize;
  options.sizeHint = totalBytes;
  return options;
}

}  // namespace

Method7FilePacker::Method7FilePacker(std::uint32_t level, std::uint32_t dictionarySize, std::uint64_t totalBytes,
                                     std::uint64_t largestFile, bool solid)
    : level_(level),
      dictionarySize_(dictionarySize != 0 || solid ? dictionarySize
                                                   : Method7Encoder::DefaultDictionarySize(level, largestFile + 1)),
      solid_(solid),
      encoder_(std::make_unique<Method7Encoder>(OptionsFor(level, dictionarySize_, totalBytes))) {}

ResultCode Method7FilePacker::Pack(const std::string& path, FileHeaderFields& header,
                                   std::vector<std::uint8_t>* packed) {
  std::vector<std::uint8_t> data;
  const ResultCode read = ReadFileBytes(path, &data);
  if (read != kResultOk) return read;
  return PackBytes(data, header, packed);
}

ResultCode Method7FilePacker::PackBytes(const std::vector<std::uint8_t>& data, FileHeaderFields& header,
                                        std::vector<std::uint8_t>* packed) {
  if (!solid_) encoder_ = std::make_unique<Method7Encoder>(OptionsFor(level_, dictionarySize_, data.size() + 1));
  Method7PackedEntry entry;
  const ResultCode result = encoder_->Encode(data, solid_, &entry);
  if (result != kResultOk) return result;
  header.unpackedSize = data.size();
  header.dataCrc = entry.dataCrc;
  header.flags = static_cast<std::uint16_t>(header.flags & ~kDictionaryFlagMask);
  if (!solid_ && entry.bytes.size() >= data.size()) {
    header.method = 0;
    header.streamHeaderFlag = 0;
    header.packedSize = data.size();
    *packed = data;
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
