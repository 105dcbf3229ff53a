// Packs arbitrary bytes with the method-7 encoder under options that the
// first three bytes choose, and decodes the result with the method-7 decoder:
// every entry must come back with its CRC and without a decoder error.
//   byte 0: level 1 to 9 (mod 9); bit 7 splits the data into three solid entries
//   byte 1: dictionary 32 KiB to 256 KiB (bits 0-1); bit 2 fixes the filters
//           from byte 2 instead of choosing them from the content
//   byte 2: bit 0 E8, bit 1 channel filter (sample kind bits 2-3, channels
//           bits 4-5), bit 6 image filter
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "codecs/BitReader.h"
#include "codecs/DecodeContext.h"
#include "codecs/PackedSource.h"
#include "codecs/method7/Method7Decoder.h"
#include "packer/method7/Method7Encoder.h"

namespace {

class BytesSource final : public lbx::PackedSource {
 public:
  void Set(const std::vector<std::uint8_t>* bytes) {
    bytes_ = bytes;
    position_ = 0;
  }
  std::int64_t ReadPacked(void* destination, std::uint32_t count) override {
    std::size_t n = bytes_->size() - position_;
    if (n > count) n = count;
    if (n != 0) std::memcpy(destination, bytes_->data() + position_, n);
    position_ += n;
    return static_cast<std::int64_t>(n);
  }

 private:
  const std::vector<std::uint8_t>* bytes_ = nullptr;
  std::size_t position_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  lbx::Method7EncoderOptions options;
  options.level = 1 + data[0] % 9;
  options.dictionarySize = 1u << (15 + (data[1] & 3));
  options.filtersFixed = (data[1] & 4) != 0;
  lbx::LzFilterSettings& filters = options.filters;
  filters.e8 = (data[2] & 1) != 0;
  filters.channel = (data[2] & 2) != 0;
  filters.sampleKind = (data[2] >> 2) & 3;
  filters.channelCount = 1 + ((data[2] >> 4) & 3);
  filters.channelStart = data[0] & 15;
  filters.image = (data[2] & 0x40) != 0;
  filters.imageStart = data[1] >> 6;
  filters.width = 1 + data[1] % 40;
  filters.periodStep = 16 + data[0];
  filters.periodLimit = 64 * (1 + (data[1] >> 4));
  filters.growth = data[2] >> 7;

  const std::uint8_t* body = data + 3;
  const std::size_t bodySize = size - 3;
  std::vector<std::vector<std::uint8_t>> entries;
  if ((data[0] & 0x80) != 0) {
    entries.emplace_back(body, body + bodySize / 3);
    entries.emplace_back(body + bodySize / 3, body + 2 * bodySize / 3);
    entries.emplace_back(body + 2 * bodySize / 3, body + bodySize);
  } else {
    entries.emplace_back(body, body + bodySize);
  }

  lbx::Method7Encoder encoder(options);
  BytesSource source;
  auto bits = std::make_unique<lbx::BitReader>();
  bits->Attach(&source);
  lbx::UnpackRecord record{};
  lbx::ResultCode result = lbx::kResultOk;
  const std::int32_t discard = 1;
  const lbx::platform::FileHandle file = lbx::platform::kInvalidFileHandle;
  lbx::DecodeContext context{&result, &record, &source, bits.get(), &discard, &file, nullptr, 0};
  auto decoder = std::make_unique<lbx::Method7Decoder>();
  if (decoder->Setup(context) != lbx::kResultOk) return 0;

  for (const std::vector<std::uint8_t>& entry : entries) {
    lbx::Method7PackedEntry packed;
    if (encoder.Encode(entry, true, &packed) != lbx::kResultOk) std::abort();
    record = lbx::UnpackRecord{};
    record.unpackedSize = entry.size();
    record.outputRemaining = static_cast<std::int64_t>(entry.size());
    record.packedRemaining = static_cast<std::int64_t>(packed.bytes.size());
    record.callFileSize = static_cast<std::uint32_t>(entry.size());
    record.crcRegister = 0xFFFFFFFFu;
    result = lbx::kResultOk;
    source.Set(&packed.bytes);
    decoder->DecodeFile({packed.streamHeaderFlag, 1u, encoder.DictionarySize()});
    if (result != lbx::kResultOk || record.crcRegister != packed.dataCrc) std::abort();
  }
  return 0;
}
