// Files, raw parts, output buffer and the two sample paths of method 5.
#include "codecs/audio/Method5Decoder.h"

#include <new>

#include "codecs/DamagedData.h"
#include "codecs/ReportProgress.h"
#include "codecs/audio/StereoModes.h"
#include "crypto/Crc32.h"
#include "startup/FileHelpers.h"

namespace lbx {

ResultCode Method5Decoder::Setup(DecodeContext& context) {
  context_ = &context;
  range_.Attach(context.bits, context.result);
  buffer_.reset(new (std::nothrow) std::uint8_t[kInitialBufferBytes]);
  if (!buffer_) return kResultNoMemory;
  bufferBytes_ = kInitialBufferBytes;
  capacity_ = kInitialCapacity;
  return kResultOk;
}

void Method5Decoder::DecodeFile(const DecodeRequest&) {
  DecodeContext& context = *context_;
  context.bits->Reset(context.result);
  ReadHeader();
  CopyRaw(header_.leadBytes);
  if (!PrepareChannels()) return;
  outputCount_ = 0;
  if (header_.bitsPerSample == 16) {
    DecodeFrames();
  } else if (header_.channels == 2) {
    DecodeBytesStereo();
  } else {
    DecodeBytes();
  }
  CopyRaw(header_.trailBytes);
}

void Method5Decoder::ReadHeader() {
  BitReader& bits = *context_->bits;
  std::uint8_t bytes[kHeaderBytes];
  for (std::uint8_t& b : bytes) b = static_cast<std::uint8_t>(bits.ReadByte());
  UnpackRecord& record = *context_->unpack;
  record.crcRegister = Crc32Update(record.crcRegister, bytes, kHeaderBytes);
  auto le32 = [&](std::uint32_t at) {
    return bytes[at] | (bytes[at + 1] << 8) | (bytes[at + 2] << 16) | (static_cast<std::uint32_t>(bytes[at + 3]) << 24);
  };
  header_.leadBytes = le32(0);
  header_.trailBytes = le32(4);
  header_.sampleBytes = le32(8);
  header_.channels = bytes[12];
  header_.bitsPerSample = bytes[13];
  header_.audioFlags = bytes[14];
  // bytes 15 to 17 are reserved.
}

void Method5Decoder::Emit(const std::uint8_t* bytes, std::uint32_t count) {
  DecodeContext& context = *context_;
  if (*context.discardOutput == 0 &&
      FileWrite(*context.outputFile, bytes, count) != static_cast<std::int64_t>(count)) {
    SetResult(context, kResultDiskFull);
  }
  context.unpack->crcRegister = Crc32Update(context.unpack->crcRegister, bytes, count);
}

void Method5Decoder::CopyRaw(std::uint32_t count) {
  // Raw bytes are neither counted as produced nor reported. A failure (a full
  // disk, or damage found in the samples before the trailing part) ends the
  // copy: the entry is lost anyway, and a damaged length must not go on
  // writing gigabytes.
  BitReader& bits = *context_->bits;
  std::uint8_t* buffer = buffer_.get();
  while (count != 0 && *context_->result == kResultOk) {
    const std::uint32_t piece = count < kRawPieceBytes ? count : kRawPieceBytes;
    for (std::uint32_t i = 0; i < piece; ++i) buffer[i] = static_cast<std::uint8_t>(bits.ReadByte());
    Emit(buffer, piece);
    count -= piece;
  }
}

bool Method5Decoder::PrepareChannels() {
  ResultCode* result = context_->result;
  const std::uint32_t channels = header_.channels;
  if (DamagedIf(result, channels > kMaxChannels)) return false;
  if (header_.bitsPerSample == 16) {
    for (std::uint32_t ch = 0; ch < channels; ++ch) {
      if (frames_[ch]) continue;
      // Zeroed: predictors 5 to 7 keep the sample buffer as it is.
      frames_[ch].reset(new (std::nothrow) ChannelFrame());
      if (!frames_[ch]) {
        SetResult(*context_, kResultNoMemory);
        return false;
      }
    }
  } else if (header_.bitsPerSample == 8) {
    for (std::uint32_t ch = 0; ch < channels; ++ch) {
      if (byteChannels_[ch]) continue;
      byteChannels_[ch].reset(new (std::nothrow) ByteChannel());
      if (!byteChannels_[ch] ||
          byteChannels_[ch]->model.Setup(result, &range_, kModelIncrement, kModelLimit) != kResultOk) {
        byteChannels_[ch].reset();
        SetResult(*context_, kResultNoMemory);
        return false;
      }
    }
  } else {
    SetResult(*context_, kResultUnknownMethod);
    return false;
  }
  return GrowBuffer();
}

bool Method5Decoder::GrowBuffer() {
  // A file whose channels need more than a frame of each at a time gets a
  // buffer of channels * 4608 units. The byte size must hold that many units of
  // the current sample width: a buffer grown for 8-bit samples counts one byte
  // per unit, and a later 16-bit file with as many channels needs two.
  const std::uint32_t unitBytes = header_.bitsPerSample / 8;
  const std::uint32_t units = header_.channels * kFrameSamples;
  std::uint32_t capacity = capacity_;
  std::uint32_t bytes = bufferBytes_;
  if (units > capacity) {
    capacity = units;
    bytes = unitBytes * units > kInitialBufferBytes ? unitBytes * units : kInitialBufferBytes;
  }
  if (capacity * unitBytes > bytes) bytes = capacity * unitBytes;
  if (bytes > bufferBytes_) {
    std::uint8_t* grown = new (std::nothrow) std::uint8_t[bytes];
    if (grown == nullptr) {
      SetResult(*context_, kResultNoMemory);
      return false;
    }
    buffer_.reset(grown);
    bufferBytes_ = bytes;
  }
  capacity_ = capacity;
  return true;
}

void Method5Decoder::Flush(std::uint32_t unitBytes) {
  if (outputCount_ == 0) return;
  const std::uint32_t bytes = outputCount_ * unitBytes;
  Emit(buffer_.get(), bytes);
  UnpackRecord& record = *context_->unpack;
  record.producedBytes += bytes;
  record.lastChunkSize = bytes;
  ReportProgress(*context_);
  outputCount_ = 0;
}

void Method5Decoder::DecodeFrames() {
  ResultCode* result = context_->result;
  BitReader& bits = *context_->bits;
  const std::uint32_t channels = header_.channels;
  if (DamagedIf(result, channels == 0 || header_.sampleBytes % (2 * channels) != 0)) return;
  const bool stereo = channels == 2 && (header_.audioFlags & 1) == 0;
  const std::uint32_t frameUnit = 2 * channels;  // bytes per sample of every channel
  std::uint32_t remaining = header_.sampleBytes;

  while (*result == kResultOk && remaining >= frameUnit) {
    const std::uint32_t hasLength = bits.ReadFlag();
    const std::uint32_t stereoMode = bits.ReadBits(2);
    const std::uint32_t n = hasLength != 0 ? bits.ReadBits(13) : kFrameSamples;
    if (DamagedIf(result, n == 0 || n > kFrameSamples || n > remaining / frameUnit)) break;
    remaining -= frameUnit * n;

    bool sound = true;
    for (std::uint32_t ch = 0; ch < channels && sound; ++ch) sound = frames_[ch]->Read(bits, result, n);
    if (!sound) break;
    for (std::uint32_t ch = 0; ch < channels; ++ch) frames_[ch]->Reconstruct(n);

    // Each value leaves as the low 16 bits of its 32-bit result, little-endian.
    if (outputCount_ + channels * n > capacity_) Flush(2);
    std::uint8_t* out = buffer_.get() + 2 * outputCount_;
    outputCount_ += channels * n;
    if (stereo) {
      const std::int32_t* a = frames_[0]->samples;
      const std::int32_t* b = frames_[1]->samples;
      for (std::uint32_t i = 0; i < n; ++i) {
        std::uint32_t left;
        std::uint32_t right;
        audio::StereoToLeftRight(stereoMode, static_cast<std::uint32_t>(a[i]), static_cast<std::uint32_t>(b[i]),
                                 &left, &right);
        out[0] = static_cast<std::uint8_t>(left);
        out[1] = static_cast<std::uint8_t>(left >> 8);
        out[2] = static_cast<std::uint8_t>(right);
        out[3] = static_cast<std::uint8_t>(right >> 8);
        out += 4;
      }
    } else {
      for (std::uint32_t i = 0; i < n; ++i) {
        for (std::uint32_t ch = 0; ch < channels; ++ch) {
          const std::int32_t v = frames_[ch]->samples[i];
          out[0] = static_cast<std::uint8_t>(v);
          out[1] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(v) >> 8);
          out += 2;
        }
      }
    }
  }
  Flush(2);
}

void Method5Decoder::StartBytes() {
  for (std::uint32_t ch = 0; ch < header_.channels; ++ch) {
    byteChannels_[ch]->predictor.Reset();
    byteChannels_[ch]->model.Reset();
  }
  range_.Init();
}

void Method5Decoder::DecodeBytes() {
  ResultCode* result = context_->result;
  const std::uint32_t channels = header_.channels;
  if (DamagedIf(result, channels == 0 || header_.sampleBytes % channels != 0)) return;
  StartBytes();
  std::uint8_t contexts[kMaxChannels] = {};
  std::uint32_t ch = 0;
  for (std::uint32_t left = header_.sampleBytes; left != 0 && *result == kResultOk; --left) {
    ByteChannel& channel = *byteChannels_[ch];
    const std::uint32_t u = channel.model.DecodeSymbol(contexts[ch]);
    contexts[ch] = static_cast<std::uint8_t>(u);
    PutByte(channel.predictor.Predict(u));
    if (++ch == channels) ch = 0;
  }
  Flush(1);
}

void Method5Decoder::DecodeBytesStereo() {
  // The contexts run across the channels: channel 0 under the previous
  // channel-1 residual, channel 1 under the channel-0 residual just decoded.
  ResultCode* result = context_->result;
  StartBytes();
  ByteChannel& first = *byteChannels_[0];
  ByteChannel& second = *byteChannels_[1];
  std::uint32_t context = 0;
  for (std::uint32_t left = header_.sampleBytes; left >= 2 && *result == kResultOk; left -= 2) {
    const std::uint32_t u0 = first.model.DecodeSymbol(context);
    const std::uint32_t u1 = second.model.DecodeSymbol(u0);
    context = u1;
    PutByte(first.predictor.Predict(u0));
    PutByte(second.predictor.Predict(u1));
  }
  Flush(1);
}

}  // namespace lbx
