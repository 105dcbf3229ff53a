// Decodes arbitrary bytes as the packed stream of a method-5 (sound) entry,
// twice with one decoder object, as consecutive files of a pass reuse it.
// Output is decoded but discarded. Whatever the bytes, the decoder must end
// (28080 for damaged data) without touching memory outside its buffers.
//
// The three length fields of the stream's header are taken as they come: a
// length near 2^32 asks for gigabytes, but decoding ends soon after the
// input's bytes run out, and must.
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "codecs/BitReader.h"
#include "codecs/DecodeContext.h"
#include "codecs/PackedSource.h"
#include "codecs/audio/Method5Decoder.h"

namespace {

class FuzzSource final : public lbx::PackedSource {
 public:
  explicit FuzzSource(const std::vector<std::uint8_t>& data) : data_(data) {}
  void Rewind() { position_ = 0; }
  std::int64_t ReadPacked(void* destination, std::uint32_t count) override {
    std::size_t n = data_.size() - position_;
    if (n > count) n = count;
    if (n != 0) std::memcpy(destination, data_.data() + position_, n);
    position_ += n;
    return static_cast<std::int64_t>(n);
  }

 private:
  const std::vector<std::uint8_t>& data_;
  std::size_t position_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::uint8_t> stream(data, data + size);
  FuzzSource source(stream);
  auto bits = std::make_unique<lbx::BitReader>();
  bits->Attach(&source);
  lbx::UnpackRecord record{};
  lbx::ResultCode result = lbx::kResultOk;
  const std::int32_t discard = 1;
  const lbx::platform::FileHandle file = lbx::platform::kInvalidFileHandle;
  lbx::DecodeContext context{&result, &record, &source, bits.get(), &discard, &file, nullptr, 0};

  auto decoder = std::make_unique<lbx::Method5Decoder>();
  if (decoder->Setup(context) != lbx::kResultOk) return 0;
  for (int entry = 0; entry < 2; ++entry) {
    record = lbx::UnpackRecord{};
    record.unpackedSize = size;
    record.crcRegister = 0xFFFFFFFFu;
    result = lbx::kResultOk;
    source.Rewind();
    decoder->DecodeFile({0, 0, 0});
  }
  return 0;
}
