// Decodes arbitrary bytes as the packed stream of method-6 entries.
//
// Byte 0 chooses the entry: bit 0 announces a filter header, bit 1 decodes
// the stream a second time with the same decoder (its continueModel bit may
// then go on with the first run's model), bit 2 adds 2^63 to the size, bits 4
// and 5 scale it; bytes 1 and 2 give the unpacked size. The rest is the packed
// stream. Streams that ask for more than 8 MiB of model memory are skipped, so
// that a run tests the model rather than the allocator. Whatever the bytes, the
// decoder must end (28063 for an inconsistent model) without touching memory
// outside its heap, tables and buffers, and soon after the stream's bytes run
// out, whatever size the entry claims.
#include <cstdint>
#include <memory>

#include "codecs/BitReader.h"
#include "codecs/DecodeContext.h"
#include "codecs/RangeDecoder.h"
#include "codecs/filters/FilterHeader.h"
#include "codecs/ppm/PpmDecoder.h"
#include "fuzz/WindowDecoderFuzz.h"

namespace {

constexpr std::uint32_t kMostMiB = 8;

// The memory the stream asks for, read as the decoder will read it.
std::uint32_t AskedMiB(const std::uint8_t* data, std::size_t size, bool header) {
  lbx::fuzzing::FuzzSource source(data, size);
  auto bits = std::make_unique<lbx::BitReader>();
  bits->Attach(&source);
  bits->Reset();
  lbx::ResultCode result = lbx::kResultOk;
  lbx::UnpackRecord record{};
  lbx::OutputFilters filters{};
  if (header) lbx::ReadFilterHeader(*bits, &result, record, filters);
  lbx::RangeDecoder coder;
  coder.Attach(bits.get(), &result);
  coder.Init();
  if (coder.DecodeDirectBits(1) != 0) return 0;
  coder.DecodeDirectBits(8);
  return coder.DecodeDirectBits(10);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace lbx;
  if (size < 3) return 0;
  const std::uint32_t flags = data[0];
  const std::uint64_t unpackedSize = ((static_cast<std::uint64_t>(data[1]) | (data[2] << 8)) * (1 + ((flags >> 4) & 3))) |
                                     (static_cast<std::uint64_t>(flags & 4) << 61);
  const std::uint8_t* stream = data + 3;
  const std::size_t streamSize = size - 3;
  if (AskedMiB(stream, streamSize, (flags & 1) != 0) > kMostMiB) return 0;

  fuzzing::DecodeEntries<PpmDecoder>(stream, streamSize, unpackedSize, (flags & 2) != 0 ? 2 : 1,
                                     [&](int) { return DecodeRequest{flags & 1, 0, 0}; });
  return 0;
}
