// A decoding context for tests: packed bytes from memory, output into a
// temporary file that is read back after each entry, progress reports recorded.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "MemorySource.h"
#include "codecs/BitReader.h"
#include "codecs/DecodeContext.h"
#include "codecs/EntryDecoder.h"
#include "platform/FileSystem.h"
#include "platform/System.h"
#include "startup/FileHelpers.h"

namespace lbx::test {

// The pointers in context lead to members of this same object, so a copy would still aim at the
// old one; hence the deleted copy operations. A decoder is set up once with context and can then
// decode entry after entry, because BeginEntry changes the members in place and their addresses
// stay the same.
class DecodeHarness {
 public:
  DecodeHarness() {
    static std::uint32_t serial = 0;
    char folder[512] = {};
    platform::GetTempPath(sizeof folder, folder);
    // The random number keeps test processes that run side by side apart, the serial number keeps
    // harnesses within one process apart.
    path_ = std::string(folder) + "lbx-codecs-" + std::to_string(std::random_device{}()) +
            "-" + std::to_string(++serial) + ".out";
    bits.Attach(&source);
    context.result = &result;
    context.unpack = &record;
    context.input = &source;
    context.bits = &bits;
    context.discardOutput = &discard;
    context.outputFile = &file_;
    context.onProgress = &DecodeHarness::OnProgress;
    context.onProgressUser = 0;
    Current() = this;
  }
  ~DecodeHarness() {
    if (file_ != platform::kInvalidFileHandle) FileClose(file_);
    FileDelete(path_.c_str());
    // A harness built later may have taken the place; it must stay registered when an older one
    // goes.
    if (Current() == this) Current() = nullptr;
  }
  DecodeHarness(const DecodeHarness&) = delete;
  DecodeHarness& operator=(const DecodeHarness&) = delete;

  // Prepares one entry as the dispatcher does: record reset, output file
  // opened anew, packed bytes in place.
  void BeginEntry(const std::vector<std::uint8_t>& packed, std::uint64_t unpackedSize) {
    record = UnpackRecord{};
    record.unpackedSize = unpackedSize;
    record.outputRemaining = unpackedSize;
    record.packedRemaining = static_cast<std::int64_t>(packed.size());
    // Only the low 32 bits are kept: a size of 2^32 + 5 gives 5.
    record.callFileSize = static_cast<std::uint32_t>(unpackedSize);
    // The register starts with all bits set and is compared without a final inversion, so an entry
    // with no output leaves 0xFFFFFFFF.
    record.crcRegister = 0xFFFFFFFFu;
    result = kResultOk;
    progress.clear();
    source.Set(packed);
    // The handle is still open here if the last entry's output was never read back.
    if (file_ != platform::kInvalidFileHandle) FileClose(file_);
    file_ = FileOpen(path_.c_str(), "w");
  }

  // What the entry wrote.
  std::vector<std::uint8_t> Output() {
    // Closing comes first so that the read below sees all that was written. The handle is then
    // marked invalid, or the destructor would close it a second time.
    if (file_ != platform::kInvalidFileHandle) FileClose(file_);
    file_ = platform::kInvalidFileHandle;
    std::vector<std::uint8_t> bytes;
    FileHandle in = FileOpen(path_.c_str(), "r");
    if (in == platform::kInvalidFileHandle) return bytes;
    std::uint8_t buffer[65536];
    for (;;) {
      std::int64_t n = FileRead(in, buffer, sizeof buffer);
      // Zero is the end of the file and a negative count a failed read; both end the loop with the
      // bytes gathered so far.
      if (n <= 0) break;
      bytes.insert(bytes.end(), buffer, buffer + n);
    }
    FileClose(in);
    return bytes;
  }

  // Decodes one entry and returns its output.
  std::vector<std::uint8_t> Decode(EntryDecoder& decoder, const std::vector<std::uint8_t>& packed,
                                   std::uint64_t unpackedSize, DecodeRequest request) {
    BeginEntry(packed, unpackedSize);
    decoder.DecodeFile(request);
    return Output();
  }

  struct Report {
    std::uint32_t percent;
    std::uint32_t chunk;
  };

  MemorySource source;
  BitReader bits;
  UnpackRecord record{};
  ResultCode result = kResultOk;
  std::int32_t discard = 0;
  DecodeContext context{};
  std::vector<Report> progress;
  std::int32_t progressReply = 1;

 private:
  // The callback is a plain function and gets no harness pointer, so it finds its harness here.
  // Reports go to the harness constructed last.
  static DecodeHarness*& Current() {
    static DecodeHarness* current = nullptr;
    return current;
  }
  static std::int32_t OnProgress(std::uint32_t, std::uint32_t percent, std::uint32_t chunk) {
    DecodeHarness* harness = Current();
    if (harness == nullptr) return 1;
    harness->progress.push_back({percent, chunk});
    return harness->progressReply;
  }

  std::string path_;
  FileHandle file_ = platform::kInvalidFileHandle;
};

// A pass: one decoder object from its first entry on, as the extractor keeps it.
template <typename Decoder>
class DecoderPass {
 public:
  DecoderPass() { setup_ = decoder_.Setup(harness_.context); }

  std::vector<std::uint8_t> Decode(const std::vector<std::uint8_t>& packed, std::uint64_t unpackedSize,
                                   DecodeRequest request) {
    EXPECT_EQ(setup_, kResultOk);
    return harness_.Decode(decoder_, packed, unpackedSize, request);
  }
  // Decodes and expects the data back with the CRC the encoder gave.
  void ExpectBack(const std::vector<std::uint8_t>& packed, DecodeRequest request, std::uint32_t dataCrc,
                  const std::vector<std::uint8_t>& data) {
    const std::vector<std::uint8_t> back = Decode(packed, data.size(), request);
    EXPECT_EQ(harness_.result, kResultOk);
    EXPECT_EQ(harness_.record.crcRegister, dataCrc);
    // Comparing inside EXPECT_TRUE prints the two sizes on failure instead of both whole buffers.
    EXPECT_TRUE(back == data) << "decoded " << back.size() << " bytes of " << data.size();
  }

  // Declared before the decoder, so it is built first and destroyed last: the context outlives the
  // decoder set up with it.
  DecodeHarness harness_;
  Decoder decoder_;
  ResultCode setup_ = kResultNoMemory;
};

}  // namespace lbx::test
