// RIFF/WAVE chunk walk up to the sample data.
#include "packer/audio/WavLayout.h"

#include <cstring>

#include "codecs/audio/Method5Decoder.h"

namespace lbx {

namespace {

// Splits a WAV file into the bytes before its samples, the whole samples, and whatever follows.
// FindWavLayout walks the chunks, has CheckFormat vet the first format chunk, and stops at the
// data chunk, which must come after it. Problems come back as text that continues a sentence about
// the file; an empty string means success, and only then is the layout filled in.
constexpr std::uint16_t kFormatPcm = 1;
constexpr std::uint16_t kFormatExtensible = 0xFFFE;
constexpr std::uint32_t kFormatBytes = 16;           // the PCM fields of a format chunk
constexpr std::uint32_t kExtensibleFormatBytes = 40;  // with the sub-format
// The sub-format GUID of PCM after its first two bytes (which hold the format 1).
constexpr std::uint8_t kPcmGuidTail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                           0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

std::uint32_t Le16(const std::uint8_t* p) { return p[0] | (p[1] << 8); }
std::uint32_t Le32(const std::uint8_t* p) {
  // The top byte is widened to unsigned first, because 0x80 or more shifted by 24 would not fit an
  // int.
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

struct Format {
  std::uint32_t tag = 0;
  std::uint32_t channels = 0;
  std::uint32_t bitsPerSample = 0;
};

// Empty when the format chunk describes PCM that method 5 codes.
std::string CheckFormat(const std::uint8_t* body, std::uint64_t size, Format* format) {
  // Checked before any field is read, as the last one ends at byte 16.
  if (size < kFormatBytes) return "has a format chunk too short to describe its samples";
  format->tag = Le16(body);
  format->channels = Le16(body + 2);
  format->bitsPerSample = Le16(body + 14);
  if (format->tag == kFormatExtensible) {
    // Bytes 16 and 17 give the size of the extension that follows them; 40 - 18 = 22 bytes are
    // needed to reach the end of the sub-format.
    if (size < kExtensibleFormatBytes || Le16(body + 16) < kExtensibleFormatBytes - 18) {
      return "has an extensible format chunk without its sub-format";
    }
    const std::uint32_t subFormat = Le16(body + 24);
    // The GUID occupies bytes 24 to 39: its first two carry the format number, the other fourteen
    // must match the fixed tail.
    if (subFormat != kFormatPcm || std::memcmp(body + 26, kPcmGuidTail, sizeof kPcmGuidTail) != 0) {
      return "holds samples of a sub-format other than PCM";
    }
  } else if (format->tag != kFormatPcm) {
    return "holds samples of WAV format " + std::to_string(format->tag) + ", not PCM (format 1)";
  }
  if (format->channels == 0 || format->channels > Method5Decoder::kMaxChannels) {
    return "has " + std::to_string(format->channels) + " channels (method 5 takes 1 to 32)";
  }
  if (format->bitsPerSample != 8 && format->bitsPerSample != 16) {
    return "has " + std::to_string(format->bitsPerSample) + "-bit samples (method 5 takes 8- and 16-bit samples)";
  }
  return {};
}

}  // namespace

// The bytes of one sample across all channels, such as 4 for 16-bit stereo. It is a divisor in
// FindWavLayout, so channels must not be 0, which CheckFormat has ruled out by then.
std::uint32_t AudioFrameUnit(std::uint32_t channels, std::uint32_t bitsPerSample) {
  if (bitsPerSample == 8) return channels == 2 ? 2 : channels;
  return 2 * channels;
}

std::string FindWavLayout(std::span<const std::uint8_t> file, AudioLayout* layout) {
  const std::uint64_t size = file.size();
  const std::uint8_t* bytes = file.data();
  if (size < 12 || std::memcmp(bytes, "RIFF", 4) != 0 || std::memcmp(bytes + 8, "WAVE", 4) != 0) {
    return "is not a RIFF/WAVE file";
  }
  Format format;
  bool haveFormat = false;
  std::uint64_t at = 12;
  // Positions are 64-bit, so adding a declared 32-bit size cannot wrap; a chunk that claims to
  // pass the end just stops the loop.
  while (at + 8 <= size) {
    const std::uint8_t* chunk = bytes + at;
    const std::uint64_t declared = Le32(chunk + 4);
    const std::uint64_t body = at + 8;
    if (std::memcmp(chunk, "data", 4) == 0) {
      if (!haveFormat) return "has its sample data before a format chunk";
      // A data chunk that claims more than the file holds (a recording cut
      // short, or a streamed WAV with an unknown length) ends with the file.
      const std::uint64_t available = size - body;
      const std::uint64_t data = declared < available ? declared : available;
      const std::uint32_t unit = AudioFrameUnit(format.channels, format.bitsPerSample);
      // Cut to whole units: 10 bytes of 16-bit stereo give 8 sample bytes, and the 2 left over
      // count as trail.
      const std::uint64_t samples = data - data % unit;
      // Takes in any later chunks too, so lead, samples and trail add up to the file size.
      const std::uint64_t trail = size - body - samples;
      if (body > 0xFFFFFFFFu || samples > 0xFFFFFFFFu || trail > 0xFFFFFFFFu) {
        return "is too large for method 5 (each part must stay below 4 GiB)";
      }
      // The lead includes the data chunk's own 8-byte header.
      layout->leadBytes = static_cast<std::uint32_t>(body);
      layout->sampleBytes = static_cast<std::uint32_t>(samples);
      layout->trailBytes = static_cast<std::uint32_t>(trail);
      layout->channels = format.channels;
      layout->bitsPerSample = format.bitsPerSample;
      return {};
    }
    // Only the first format chunk counts; later ones are stepped over like unknown chunks.
    if (std::memcmp(chunk, "fmt ", 4) == 0 && !haveFormat) {
      const std::uint64_t available = size - body;
      // The declared size is capped at what the file holds, so CheckFormat's length tests also
      // guard against a truncated file.
      const std::string problem = CheckFormat(bytes + body, declared < available ? declared : available, &format);
      if (!problem.empty()) return problem;
      haveFormat = true;
    }
    // An odd size of 5 moves on by 6.
    at = body + declared + (declared & 1);  // chunks are padded to an even size
  }
  return haveFormat ? "has no sample data chunk" : "has no format chunk";
}

}  // namespace lbx
