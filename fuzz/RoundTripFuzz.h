// What the encoder round-trip targets share: the packed bytes fed back to a
// decoder from memory, one decoder object over every file of a run (output
// discarded), the input split into solid entries, and the filter switches
// read from one control byte.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "codecs/BitReader.h"
#include "codecs/DecodeContext.h"
#include "codecs/PackedSource.h"
#include "packer/lz/ForwardFilters.h"

namespace lbx::fuzzing {

class BytesSource final : public PackedSource {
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

// One decoder with its context; the context points into this object, so it
// stays where it is made.
template <typename Decoder>
class DecodeHarness {
 public:
  DecodeHarness() { bits_->Attach(&source_); }
  DecodeHarness(const DecodeHarness&) = delete;
  DecodeHarness& operator=(const DecodeHarness&) = delete;

  bool Setup() {
    decoder_ = std::make_unique<Decoder>();
    return decoder_->Setup(context_) == kResultOk;
  }

  // A fresh record for the next file, read from packed.
  UnpackRecord& Begin(const std::vector<std::uint8_t>* packed) {
    record_ = UnpackRecord{};
    record_.crcRegister = 0xFFFFFFFFu;
    result_ = kResultOk;
    source_.Set(packed);
    return record_;
  }

  // Begin for a file the encoder packed: its sizes known on both sides.
  UnpackRecord& BeginPacked(const std::vector<std::uint8_t>& packed, std::size_t unpackedSize) {
    UnpackRecord& record = Begin(&packed);
    record.unpackedSize = unpackedSize;
    record.outputRemaining = static_cast<std::int64_t>(unpackedSize);
    record.packedRemaining = static_cast<std::int64_t>(packed.size());
    return record;
  }

  Decoder& decoder() { return *decoder_; }

  // The file decoded without an error and to the CRC expected.
  bool EndedWith(std::uint32_t dataCrc) const { return result_ == kResultOk && record_.crcRegister == dataCrc; }

 private:
  BytesSource source_;
  std::unique_ptr<BitReader> bits_ = std::make_unique<BitReader>();
  UnpackRecord record_{};
  ResultCode result_ = kResultOk;
  const std::int32_t discard_ = 1;
  const platform::FileHandle file_ = platform::kInvalidFileHandle;
  DecodeContext context_{&result_, &record_, &source_, bits_.get(), &discard_, &file_, nullptr, 0};
  std::unique_ptr<Decoder> decoder_;
};

// The body as one entry, or cut into three solid entries.
inline std::vector<std::vector<std::uint8_t>> SplitEntries(const std::uint8_t* body, std::size_t bodySize,
                                                           bool three) {
  std::vector<std::vector<std::uint8_t>> entries;
  if (three) {
    entries.emplace_back(body, body + bodySize / 3);
    entries.emplace_back(body + bodySize / 3, body + 2 * bodySize / 3);
    entries.emplace_back(body + 2 * bodySize / 3, body + bodySize);
  } else {
    entries.emplace_back(body, body + bodySize);
  }
  return entries;
}

// Bit 0 E8, bit 1 channel filter (sample kind bits 2-3, channels bits 4-5),
// bit 6 image filter, bit 7 growth.
inline void ReadFilterSwitches(std::uint8_t control, LzFilterSettings* filters) {
  filters->e8 = (control & 1) != 0;
  filters->channel = (control & 2) != 0;
  filters->sampleKind = (control >> 2) & 3;
  filters->channelCount = 1 + ((control >> 4) & 3);
  filters->image = (control & 0x40) != 0;
  filters->growth = control >> 7;
}

}  // namespace lbx::fuzzing
