// The decoder of method 5, a lossless coder for PCM sound.
//
// A packed file is an 18-byte header, a verbatim leading part (the sound
// file's own header, say), the sample data and a verbatim trailing part. The
// file's CRC covers the header bytes followed by everything written.
//
// 16-bit samples come in frames of up to 4608 samples per channel, each
// channel with its own predictor and Rice-coded residuals, and for two
// channels one of four stereo decorrelations. 8-bit samples are range-coded
// byte by byte under an order-1 context per channel and reconstructed by a
// switching predictor (BytePredictor).
//
// The object is kept from file to file within a pass only for its
// allocations: no model or sample state carries over. There is no filter
// header, no output filter, and the lengths come from the stream's own header,
// not from the entry's unpacked size. Damaged streams end with 28080 through
// DamagedIf.
#pragma once

#include <cstdint>
#include <memory>

#include "codecs/ContextByteModel.h"
#include "codecs/DecodeContext.h"
#include "codecs/EntryDecoder.h"
#include "codecs/RangeDecoder.h"
#include "codecs/audio/BytePredictor.h"
#include "codecs/audio/ChannelFrame.h"
#include "startup/ResultCode.h"

namespace lbx {

struct AudioHeader {
  std::uint32_t leadBytes;    // copied verbatim before the samples
  std::uint32_t trailBytes;   // copied verbatim after the samples
  std::uint32_t sampleBytes;  // length of the decoded sample data
  std::uint32_t channels;     // interleaved channels, 1 to 32
  std::uint32_t bitsPerSample;  // 8 or 16
  std::uint32_t audioFlags;   // bit 0: two 16-bit channels coded independently
};

class Method5Decoder final : public EntryDecoder {
 public:
  static constexpr std::uint32_t kHeaderBytes = 18;
  static constexpr std::uint32_t kMaxChannels = 32;
  static constexpr std::uint32_t kFrameSamples = ChannelFrame::kMaxSamples;
  static constexpr std::uint32_t kRawPieceBytes = 36864;     // raw parts are copied in pieces of this size
  static constexpr std::uint32_t kInitialBufferBytes = 36864;
  static constexpr std::uint32_t kInitialCapacity = 18432;   // units: 16-bit values or bytes
  static constexpr std::uint32_t kModelIncrement = 4;
  static constexpr std::uint32_t kModelLimit = 2048;

  // Allocates the output buffer; the context must outlive the decoder.
  ResultCode Setup(DecodeContext& context) override;
  // Takes no values from the request: method 5 has no filter header, no solid
  // continuation and no dictionary.
  void DecodeFile(const DecodeRequest& request) override;

  // For tests: the header of the file decoded last and the output buffer.
  const AudioHeader& Header() const { return header_; }
  std::uint32_t BufferBytes() const { return bufferBytes_; }
  std::uint32_t Capacity() const { return capacity_; }

 private:
  struct ByteChannel {
    BytePredictor predictor;
    ContextByteModel model;
  };

  void ReadHeader();
  // Copies count verbatim bytes; stops once the result is not 0.
  void CopyRaw(std::uint32_t count);
  // Creates the channel states and grows the output buffer; false on failure.
  bool PrepareChannels();
  bool GrowBuffer();
  // Hands the outputCount units of unitBytes each to the output.
  void Flush(std::uint32_t unitBytes);
  void Emit(const std::uint8_t* bytes, std::uint32_t count);

  void DecodeFrames();
  void DecodeBytes();
  void DecodeBytesStereo();
  // 8-bit path start: predictors and models reset, range decoder started.
  void StartBytes();
  void PutByte(std::uint8_t value) {
    buffer_[outputCount_] = value;
    if (++outputCount_ == bufferBytes_) Flush(1);
  }

  DecodeContext* context_ = nullptr;
  RangeDecoder range_;
  AudioHeader header_ = {};

  std::unique_ptr<std::uint8_t[]> buffer_;
  std::uint32_t bufferBytes_ = 0;
  std::uint32_t capacity_ = 0;  // in units; the 16-bit path flushes before it would pass it
  std::uint32_t outputCount_ = 0;

  std::unique_ptr<ChannelFrame> frames_[kMaxChannels];
  std::unique_ptr<ByteChannel> byteChannels_[kMaxChannels];
};

}  // namespace lbx
