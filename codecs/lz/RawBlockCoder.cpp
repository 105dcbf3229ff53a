// Range-coded bytes and delta channels of an LZ raw block.
#include "codecs/lz/RawBlockCoder.h"

#include "codecs/DamagedData.h"
#include "codecs/RangeDecoder.h"
#include "codecs/ReciprocalDivision.h"

namespace lbx {

namespace {

constexpr std::uint32_t kTop = RangeDecoder::kTop;
constexpr std::uint32_t kBottom = RangeDecoder::kBottom;

// The bit reader's position held in a register. Bytes are read as the
// BitReader would (the 8 bits at the position, MSB first); at the word where
// the reader refills, the position is handed back so that it refills exactly
// where its own Skip would have.
class ByteInput {
 public:
  explicit ByteInput(BitReader* bits) : bits_(bits), bytes_(bits->StreamBytes()), position_(bits->BitPosition()) {}
  ~ByteInput() { bits_->SetBitPosition(position_); }
  ByteInput(const ByteInput&) = delete;
  ByteInput& operator=(const ByteInput&) = delete;

  std::uint32_t Next() {
    if (position_ >= BitReader::kRefillIndex * 32) [[unlikely]] {
      bits_->SetBitPosition(position_);
      position_ = bits_->BitPosition();
    }
    // The word and the next one, word + 1 <= kRefillIndex: inside the buffer.
    const std::uint64_t pair = BitReader::Load64(bytes_ + (position_ >> 5) * 4);
    const std::uint32_t byte = static_cast<std::uint32_t>((pair << (position_ & 31)) >> 56);
    position_ += 8;
    return byte;
  }

 private:
  BitReader* bits_;
  const std::uint8_t* bytes_;
  std::uint32_t position_;
};

}  // namespace

ResultCode RawBlockCoder::Setup(ResultCode* result, BitReader* bits) {
  result_ = result;
  Attach(bits);
  for (std::uint32_t i = 0; i < kReciprocalCount; ++i) reciprocals_[i] = ReciprocalOf(RawByteModel::kLeastTotal + i);
  return kResultOk;
}

void RawBlockCoder::Attach(BitReader* bits) { bits_ = bits; }

bool RawBlockCoder::DecodeCoded(std::uint8_t* destination, std::uint32_t count, std::uint32_t channels) {
  ByteInput input(bits_);
  // Init of the range decoder.
  std::uint32_t low = 0;
  std::uint32_t code = 0;
  std::uint32_t range = 0xFFFFFFFFu;
  for (int i = 0; i < 4; ++i) code = (code << 8) | input.Next();
  if (*result_ != kResultOk) return false;

  std::uint32_t k = 0;  // the model of byte i: i % channels
  for (std::uint32_t i = 0; i < count; ++i) {
    RawByteModel& model = models_[k];
    k = k + 1 == channels ? 0 : k + 1;
    const std::uint32_t total = model.Total();
    // range >= kBottom here (Init, or the end of the normalisation below),
    // so the divided range is at least 15 and the division is sound.
    range = DivideByReciprocal(range, reciprocals_[total - RawByteModel::kLeastTotal]);
    const std::uint32_t offset = code - low;
    const std::uint32_t target = DivideThroughDouble(offset, range);
    if (DamagedIf(result_, target >= total)) return false;
    const RawByteModel::Symbol symbol = model.Decode(target, offset, range);
    destination[i] = static_cast<std::uint8_t>(symbol.value);
    low += symbol.lowCount * range;
    range *= symbol.frequency;
    for (;;) {
      if ((low ^ (low + range)) >= kTop) {
        if (range >= kBottom) break;
        range = (0u - low) & (kBottom - 1);
      }
      code = (code << 8) | input.Next();
      low <<= 8;
      range <<= 8;
      if (DamagedIf(result_, range == 0)) return false;
    }
  }
  return true;
}

bool RawBlockCoder::Decode(const RawBlockHeader& header, std::uint8_t* destination) {
  const std::uint32_t channels = header.modelChannels;
  const std::uint32_t count = header.byteCount;
  for (std::uint32_t k = 0; k < channels; ++k) models_[k].Reset();
  const std::uint32_t whole = count - count % channels;
  if (!DecodeCoded(destination, whole, channels)) return false;
  for (std::uint32_t i = whole; i < count; ++i) destination[i] = static_cast<std::uint8_t>(bits_->ReadByte());

  if (header.sampleKind == 0) {
    for (DeltaState& delta : deltas_) delta.ByteReset(header.deltaMode, DeltaState::kStartMask);
    if (header.deltaChannels == 1) {
      DeltaBytes(deltas_[0], destination, count);
    } else {
      DeltaInterleavedBytes(deltas_, header.deltaChannels, destination, count);
    }
  } else {
    deltas_[0].WordReset(header.deltaMode, DeltaState::kStartMask);
    DeltaWords(deltas_[0], destination, count);
  }
  return *result_ == kResultOk;
}

}  // namespace lbx
