// Files packed with method 6 for the archive writer: the whole file is read,
// packed by one PpmEncoder (kept from file to file, so that a solid run
// continues one model) and handed over with its header fields: method 6, the
// stream header flag, the CRC and both sizes.
//
// The level picks the model order and the largest heap; the heap is cut down
// to what the input can fill (a power of two of MiB, at least 1), so that the
// extractor does not allocate far more than the data need:
//
//   level      1   2   3   4   5   6   7    8    9
//   order      3   4   4   5   6   8   10   12   16
//   max MiB    8   16  24  32  64  96  128  192  256
//
// Outside a solid run every file starts a fresh model, and a file that would
// not get smaller is stored (method 0); inside a run every file goes through
// the one model (a stored file would leave the decoder's model behind the
// encoder's).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "packer/BlockWriter.h"
#include "packer/ppm/PpmEncoder.h"
#include "startup/ResultCode.h"

namespace lbx {

struct PpmLevel {
  std::uint32_t order;
  std::uint32_t memoryMiB;  // the most the level uses
};

// The order and heap for a level 1 to 9 and the bytes the model will see.
PpmLevel PpmLevelFor(std::uint32_t level, std::uint64_t inputBytes);

class PpmFilePacker {
 public:
  // level 1 to 9; totalBytes: all files of the archive (the heap of a solid run).
  PpmFilePacker(std::uint32_t level, std::uint64_t totalBytes, bool solid);

  // Reads the file at path and packs it; 28002 when it cannot be read, 28003
  // without memory for the model.
  ResultCode Pack(const std::string& path, FileHeaderFields& header, std::vector<std::uint8_t>* packed);
  ResultCode PackBytes(const std::vector<std::uint8_t>& data, FileHeaderFields& header,
                       std::vector<std::uint8_t>* packed);

 private:
  std::uint32_t level_;
  std::uint64_t totalBytes_;
  bool solid_;
  PpmEncoder encoder_;
};

}  // namespace lbx
