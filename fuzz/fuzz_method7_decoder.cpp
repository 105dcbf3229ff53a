// Decodes arbitrary bytes as the packed stream of a method-7 entry; the layout
// of the input is described in WindowDecoderFuzz.h.
#include "codecs/method7/Method7Decoder.h"
#include "fuzz/WindowDecoderFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return lbx::fuzzing::FuzzWindowDecoder<lbx::Method7Decoder>(data, size);
}
