// The encoder of method 5: the 18-byte header, the lead copied verbatim, the
// samples (16-bit frames, or the range-coded 8-bit path) and the trail copied
// verbatim, as one bit stream. The entry's CRC covers the header bytes
// followed by the file.
//
// 16-bit frames hold up to 4608 samples per channel. Shorter frames cost a
// header and a fresh start of predictor and Rice parameter, but let the
// predictor follow the sound more closely. The lower levels cut each block of
// 4608 into the frames of the length (from those the level tries) that code
// it smallest; the higher levels let FramePlanner cut long runs into frames
// of any multiple of its granule by estimate, and code only those. Every
// channel takes its smallest coding (ChannelCoder), and two channels the
// stereo decorrelation whose pair codes smallest.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "packer/audio/WavLayout.h"
#include "startup/ResultCode.h"

namespace lbx {

struct AudioEncoderOptions {
  std::uint32_t level = 5;         // 1 to 9: how widely the predictors are searched
  bool independentStereo = false;  // two 16-bit channels coded without decorrelation (the header says so)
};

struct AudioPackedStream {
  std::vector<std::uint8_t> bytes;
  std::uint32_t dataCrc = 0;  // raw CRC-32 register over the header bytes and the file
};

// Packs the file split as layout says (lead + samples + trail = the file,
// samples a whole number of frame units); 28008 when the layout does not fit.
ResultCode EncodeAudio(std::span<const std::uint8_t> file, const AudioLayout& layout,
                       const AudioEncoderOptions& options, AudioPackedStream* stream);

}  // namespace lbx
