// Range-coded bytes and delta channels of an LZ raw block.
#include "codecs/lz/RawBlockCoder.h"

namespace lbx {

ResultCode RawBlockCoder::Setup(ResultCode* result, BitReader* bits) {
  result_ = result;
  Attach(bits);
  for (AdaptiveFrequencyModel& model : models_) {
    ResultCode code = model.Setup(result, &decoder_, 256, 8, 4096);
    if (code != kResultOk) return code;
  }
  return kResultOk;
}

void RawBlockCoder::Attach(BitReader* bits) {
  bits_ = bits;
  decoder_.Attach(bits, result_);
}

bool RawBlockCoder::Decode(const RawBlockHeader& header, std::uint8_t* destination) {
  const std::uint32_t channels = header.modelChannels;
  const std::uint32_t count = header.byteCount;
  for (std::uint32_t k = 0; k < channels; ++k) models_[k].Reset();
  decoder_.Init();

  const std::uint32_t whole = count - count % channels;
  for (std::uint32_t i = 0; i < whole && *result_ == kResultOk; i += channels) {
    for (std::uint32_t k = 0; k < channels; ++k) {
      destination[i + k] = static_cast<std::uint8_t>(models_[k].DecodeSymbol());
    }
  }
  if (*result_ != kResultOk) return false;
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
