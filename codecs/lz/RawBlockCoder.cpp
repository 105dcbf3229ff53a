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
  explicit ByteInput(BitReader* bits) : bits_(bits), words_(bits->Words()), position_(bits->BitPosition()) {}
  ~ByteInput() { bits_->SetBitPosition(position_); }
  ByteInput(const ByteInput&) = delete;
  ByteInput& operator=(const ByteInput&) = delete;

  std::uint32_t Next() {
    if (position_ >= BitReader::kRefillIndex * 32) [[unlikely]] {
      bits_->SetBitPosition(position_);
      position_ = bits_->BitPosition();
    }
    const std::uint32_t word = position_ >> 5;
    // word + 1 <= kRefillIndex: inside the buffer (see BitReader::Words).
    const std::uint64_t pair = (static_cast<std::uint64_t>(words_[word]) << 32) | words_[word + 1];
    const std::uint32_t byte = static_cast<std::uint32_t>((pair << (position_ & 31)) >> 56);
    position_ += 8;
    return byte;
  }

 private:
  BitReader* bits_;
  const std::uint32_t* words_;
  std::uint32_t position_;
};

// The delta channels, run a sample at a time right behind the range decoder
// (Through(end) takes every sample that lies wholly before byte end): the
// range decoder waits on its divisions and loads most of the time, and the
// delta steps fill those cycles instead of running as a pass of their own.
class WordChannel {
 public:
  WordChannel(DeltaState& state, std::uint8_t* data) : run_(state), data_(data) {}
  void Through(std::uint32_t end) {
    while (next_ + 2 <= end) {
      run_.Step(data_ + next_);
      next_ += 2;
    }
  }

 private:
  DeltaWordRun run_;
  std::uint8_t* data_;
  std::uint32_t next_ = 0;
};

// 1 to 4 interleaved byte channels; the last count % channels bytes stay.
class ByteChannels {
 public:
  ByteChannels(DeltaState* states, std::uint32_t channels, std::uint8_t* data, std::uint32_t count)
      : runs_{DeltaByteRun<4>(states[0]), DeltaByteRun<4>(states[1]), DeltaByteRun<4>(states[2]),
              DeltaByteRun<4>(states[3])},
        data_(data),
        channels_(channels),
        limit_(count - count % channels) {}
  void Through(std::uint32_t end) {
    if (end > limit_) end = limit_;
    while (next_ < end) {
      runs_[channel_].Step(data_ + next_);
      ++next_;
      channel_ = channel_ + 1 == channels_ ? 0 : channel_ + 1;
    }
  }

 private:
  DeltaByteRun<4> runs_[4];
  std::uint8_t* data_;
  std::uint32_t channels_;
  std::uint32_t limit_;
  std::uint32_t next_ = 0;
  std::uint32_t channel_ = 0;
};

}  // namespace

ResultCode RawBlockCoder::Setup(ResultCode* result, BitReader* bits) {
  result_ = result;
  Attach(bits);
  for (std::uint32_t i = 0; i < kReciprocalCount; ++i) reciprocals_[i] = ReciprocalOf(RawByteModel::kLeastTotal + i);
  return kResultOk;
}

void RawBlockCoder::Attach(BitReader* bits) { bits_ = bits; }

template <class Channels>
bool RawBlockCoder::DecodeCoded(std::uint8_t* destination, std::uint32_t count, std::uint32_t channels,
                                Channels& deltas) {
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
    deltas.Through(i + 1);
  }
  return true;
}

bool RawBlockCoder::Decode(const RawBlockHeader& header, std::uint8_t* destination) {
  const std::uint32_t channels = header.modelChannels;
  const std::uint32_t count = header.byteCount;
  for (std::uint32_t k = 0; k < channels; ++k) models_[k].Reset();
  const std::uint32_t whole = count - count % channels;
  // The delta channels run behind the decoder and take the plain bytes at
  // the end once they are read.
  auto decode = [&](auto& deltas) {
    if (!DecodeCoded(destination, whole, channels, deltas)) return false;
    for (std::uint32_t i = whole; i < count; ++i) destination[i] = static_cast<std::uint8_t>(bits_->ReadByte());
    deltas.Through(count);
    return true;
  };
  bool decoded;
  if (header.sampleKind == 0) {
    for (DeltaState& delta : deltas_) delta.ByteReset(header.deltaMode, DeltaState::kStartMask);
    ByteChannels deltas(deltas_, header.deltaChannels, destination, count);
    decoded = decode(deltas);
  } else {
    deltas_[0].WordReset(header.deltaMode, DeltaState::kStartMask);
    WordChannel deltas(deltas_[0], destination);
    decoded = decode(deltas);
  }
  return decoded && *result_ == kResultOk;
}

}  // namespace lbx
