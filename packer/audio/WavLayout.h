// Where the samples of a PCM WAV file lie, for method 5: the bytes before the
// sample data (RIFF header, format chunk and any chunk before the data) are
// kept verbatim as the lead, the whole sample frames as the samples, and
// everything after them (an odd final byte, the pad byte, later chunks,
// anything appended) verbatim as the trail.
//
// Method 5 codes 8- and 16-bit samples of 1 to 32 interleaved channels: WAV
// format 1 (PCM) or WAVE_FORMAT_EXTENSIBLE with the PCM sub-format.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace lbx {

// The split of a file into the parts of a method-5 stream.
struct AudioLayout {
  std::uint32_t leadBytes = 0;
  std::uint32_t sampleBytes = 0;  // a whole number of frame units (AudioFrameUnit)
  std::uint32_t trailBytes = 0;
  std::uint32_t channels = 1;       // 1 to 32
  std::uint32_t bitsPerSample = 16;  // 8 or 16
};

// The bytes the sample data must be a multiple of: one sample of every
// channel, and for 8-bit stereo a pair (the decoder produces pairs).
std::uint32_t AudioFrameUnit(std::uint32_t channels, std::uint32_t bitsPerSample);

// Empty when the file is a WAV that method 5 packs (layout filled in),
// otherwise what it is instead, to follow the file's name in a message
// ("is not a RIFF/WAVE file").
std::string FindWavLayout(std::span<const std::uint8_t> file, AudioLayout* layout);

// Whether method 5 can pack these bytes: the check a per-file method choice
// makes before it picks method 5.
inline bool CanPackAsAudio(std::span<const std::uint8_t> file) {
  AudioLayout layout;
  return FindWavLayout(file, &layout).empty();
}

}  // namespace lbx
