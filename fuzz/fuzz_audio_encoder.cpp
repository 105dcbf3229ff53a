// Packs arbitrary bytes with the method-5 encoder and decodes the stream with
// the method-5 decoder (one object for every file, as a pass keeps it): the
// decoder must end without an error and with the CRC the encoder computed
// over the header and the file, that is with the file itself.
//   byte 0: bits 0-3 level 1 to 9 (mod 9); bit 4 independent stereo; bits 5-6
//           how the file is made:
//           0: the rest as it stands, packed only if it is a WAV method 5 takes
//           1: the rest behind a WAV header whose format fields bytes 1-3
//              choose (byte 1: channels - 1 mod 32; byte 2 bit 0: 8-bit;
//              bit 1: extensible; byte 3: bytes cut off the data chunk's size)
//           2, 3: the rest split as bytes 1-3 say (lead and trail lengths mod
//              64, channels mod 32, width), no WAV at all
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "fuzz/RoundTripFuzz.h"
#include "codecs/audio/Method5Decoder.h"
#include "packer/audio/AudioEncoder.h"
#include "packer/audio/WavLayout.h"

namespace {

void PutLe(std::vector<std::uint8_t>& out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

std::vector<std::uint8_t> WavAround(const std::uint8_t* control, const std::uint8_t* body, std::size_t size) {
  const std::uint32_t channels = 1 + control[0] % 32;
  const std::uint32_t bits = (control[1] & 1) != 0 ? 8 : 16;
  const bool extensible = (control[1] & 2) != 0;
  std::vector<std::uint8_t> file = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' '};
  PutLe(file, extensible ? 40 : 16, 4);
  PutLe(file, extensible ? 0xFFFE : 1, 2);
  PutLe(file, channels, 2);
  PutLe(file, 44100, 4);
  PutLe(file, 44100 * channels * bits / 8, 4);
  PutLe(file, channels * bits / 8, 2);
  PutLe(file, bits, 2);
  if (extensible) {
    PutLe(file, 22, 2);
    PutLe(file, bits, 2);
    PutLe(file, 0, 4);
    for (std::uint8_t b : {0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38,
                           0x9B, 0x71}) {
      file.push_back(b);
    }
  }
  file.insert(file.end(), {'d', 'a', 't', 'a'});
  const std::uint32_t cut = control[2];
  PutLe(file, static_cast<std::uint32_t>(size > cut ? size - cut : 0), 4);
  file.insert(file.end(), body, body + size);
  return file;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 4) return 0;
  lbx::AudioEncoderOptions options;
  options.level = 1 + (data[0] & 15) % 9;
  options.independentStereo = (data[0] & 16) != 0;
  const std::uint32_t mode = (data[0] >> 5) & 3;
  const std::uint8_t* body = data + 4;
  const std::size_t bodySize = size - 4;

  std::vector<std::uint8_t> file;
  lbx::AudioLayout layout;
  if (mode <= 1) {
    file = mode == 0 ? std::vector<std::uint8_t>(body, body + bodySize) : WavAround(data + 1, body, bodySize);
    if (!lbx::FindWavLayout(file, &layout).empty()) {
      if (mode == 1) std::abort();  // every header made above is one method 5 takes
      return 0;
    }
  } else {
    file.assign(body, body + bodySize);
    layout.channels = 1 + data[3] % 32;
    layout.bitsPerSample = (data[3] & 0x80) != 0 ? 8 : 16;
    const std::uint32_t unit = lbx::AudioFrameUnit(layout.channels, layout.bitsPerSample);
    const std::uint32_t lead = data[1] % 64 < bodySize ? data[1] % 64 : static_cast<std::uint32_t>(bodySize);
    std::uint32_t rest = static_cast<std::uint32_t>(bodySize) - lead;
    const std::uint32_t trail = data[2] % 64 < rest ? data[2] % 64 : rest;
    rest -= trail;
    layout.leadBytes = lead;
    layout.sampleBytes = rest - rest % unit;
    layout.trailBytes = trail + rest % unit;
  }

  lbx::AudioPackedStream stream;
  if (lbx::EncodeAudio(file, layout, options, &stream) != lbx::kResultOk) std::abort();

  // One decoder object for every input, as a pass keeps it.
  static lbx::fuzzing::DecodeHarness<lbx::Method5Decoder> harness;
  static const bool ready = harness.Setup();
  if (!ready) std::abort();
  harness.BeginPacked(stream.bytes, file.size());
  harness.decoder().DecodeFile({0, 0, 0});
  if (!harness.EndedWith(stream.dataCrc)) std::abort();
  return 0;
}
