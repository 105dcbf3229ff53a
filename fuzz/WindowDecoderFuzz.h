// The fuzz run shared by the window decoders (LZ, method 7): arbitrary bytes
// decoded as one entry's packed stream, optionally twice as a solid run. The
// entry loop (DecodeEntries) serves the PPM target as well.
//
// The first four bytes choose the entry: byte 0 bit 0 announces a filter
// header, bit 1 decodes the same stream again as a solid continuation (window
// and models kept), bit 2 adds 2^63 to the size, bits 4 to 7 scale it; byte 1
// picks the dictionary (32 KiB to 4 MiB); bytes 2 and 3 give the unpacked
// size. Output is decoded but discarded. Whatever the bytes, the decoder must
// end (28080 for damaged data) without touching memory outside its window,
// tables and models, and soon after the stream's bytes run out, whatever size
// the entry claims.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>

#include "codecs/BitReader.h"
#include "codecs/DecodeContext.h"
#include "codecs/EntryDecoder.h"
#include "codecs/PackedSource.h"

namespace lbx::fuzzing {

class FuzzSource final : public PackedSource {
 public:
  FuzzSource(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  void Rewind() { position_ = 0; }
  std::int64_t ReadPacked(void* destination, std::uint32_t count) override {
    std::size_t n = size_ - position_;
    if (n > count) n = count;
    if (n != 0) std::memcpy(destination, data_ + position_, n);
    position_ += n;
    return static_cast<std::int64_t>(n);
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t position_ = 0;
};

struct NoObserver {
  template <typename Decoder>
  void operator()(const Decoder&, const UnpackRecord&, ResultCode) const {}
};

// Decodes stream as one entry, or as two in a row with the same decoder,
// output discarded; requestFor(entry) gives each entry's decode request, and
// observe(decoder, record, result) sees each entry's outcome.
template <typename Decoder, typename RequestFor, typename Observer = NoObserver>
void DecodeEntries(const std::uint8_t* stream, std::size_t streamSize, std::uint64_t unpackedSize, int entries,
                   RequestFor requestFor, Observer observe = {}) {
  FuzzSource source(stream, streamSize);
  auto bits = std::make_unique<BitReader>();
  bits->Attach(&source);
  UnpackRecord record{};
  ResultCode result = kResultOk;
  const std::int32_t discard = 1;
  const platform::FileHandle file = platform::kInvalidFileHandle;
  DecodeContext context{&result, &record, &source, bits.get(), &discard, &file, nullptr, 0};

  auto decoder = std::make_unique<Decoder>();
  if (decoder->Setup(context) != kResultOk) return;
  for (int entry = 0; entry < entries; ++entry) {
    record = UnpackRecord{};
    record.unpackedSize = unpackedSize;
    record.outputRemaining = unpackedSize;
    record.callFileSize = static_cast<std::uint32_t>(unpackedSize);
    record.crcRegister = 0xFFFFFFFFu;
    result = kResultOk;
    source.Rewind();
    decoder->DecodeFile(requestFor(entry));
    observe(*decoder, record, result);
  }
}

template <typename Decoder, typename Observer = NoObserver>
int FuzzWindowDecoder(const std::uint8_t* data, std::size_t size, Observer observe = {}) {
  if (size < 4) return 0;
  const std::uint32_t flags = data[0];
  const std::uint32_t dictionary = 1u << (15 + data[1] % 8);
  const std::uint64_t unpackedSize = ((static_cast<std::uint64_t>(data[2]) | (data[3] << 8)) * (1 + (flags >> 4))) |
                                     (static_cast<std::uint64_t>(flags & 4) << 61);
  DecodeEntries<Decoder>(data + 4, size - 4, unpackedSize, (flags & 2) != 0 ? 2 : 1, [&](int entry) {
    return DecodeRequest{flags & 1, entry == 0 ? 0u : 4u, dictionary};
  }, observe);
  return 0;
}

}  // namespace lbx::fuzzing
