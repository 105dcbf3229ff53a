// Files packed with method 5 for the archive writer: the whole file is read,
// its WAV layout found, and the stream handed over with its header fields
// (method 5, no stream header, the CRC over the audio header and the file,
// both sizes). A file that would not get smaller is stored (method 0): no
// state of method 5 passes from file to file, so that is safe in a solid run.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "packer/BlockWriter.h"
#include "packer/audio/AudioEncoder.h"
#include "startup/ResultCode.h"

namespace lbx {

inline constexpr std::uint8_t kMethodAudio = 5;

class AudioFilePacker {
 public:
  explicit AudioFilePacker(std::uint32_t level) { options_.level = level; }

  // Reads the file at path and packs it: 28002 when it cannot be read, 28008
  // when it is not a WAV that method 5 packs (Problem() then says why).
  ResultCode Pack(const std::string& path, FileHeaderFields& header, std::vector<std::uint8_t>* packed);
  ResultCode PackBytes(const std::vector<std::uint8_t>& data, FileHeaderFields& header,
                       std::vector<std::uint8_t>* packed);

  // Why the last file was refused: what follows its name in a message.
  const std::string& Problem() const { return problem_; }

 private:
  AudioEncoderOptions options_;
  std::string problem_;
};

// Whether the file at path is a WAV that method 5 packs; false also when it
// cannot be read.
bool CanPackFileAsAudio(const std::string& path);

}  // namespace lbx
