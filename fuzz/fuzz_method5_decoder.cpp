// Decodes arbitrary bytes as the packed stream of a method-5 (sound) entry,
// twice with one decoder object, as consecutive files of a pass reuse it.
// Output is decoded but discarded. Whatever the bytes, the decoder must end
// (28080 for damaged data) without touching memory outside its buffers.
//
// The three length fields of the stream's header are taken as they come: a
// length near 2^32 asks for gigabytes, but decoding ends soon after the
// input's bytes run out, and must.
#include <cstdint>
#include <vector>

#include "fuzz/RoundTripFuzz.h"
#include "codecs/audio/Method5Decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::uint8_t> stream(data, data + size);
  lbx::fuzzing::DecodeHarness<lbx::Method5Decoder> harness;
  if (!harness.Setup()) return 0;
  for (int entry = 0; entry < 2; ++entry) {
    harness.Begin(&stream).unpackedSize = size;
    harness.decoder().DecodeFile({0, 0, 0});
  }
  return 0;
}
