// Decodes arbitrary bytes as the packed stream of an LZ entry (methods 1 to 4);
// the layout of the input is described in WindowDecoderFuzz.h.
#include "codecs/lz/LzDecoder.h"
#include "fuzz/WindowDecoderFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return lbx::fuzzing::FuzzWindowDecoder<lbx::LzDecoder>(data, size);
}
