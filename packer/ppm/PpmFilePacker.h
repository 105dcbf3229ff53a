// Files packed with method 6 for the archive writer: each file is read in
// pieces of whole decoder chunks, so that memory follows the model's heap, not
// the file; it is packed by one PpmEncoder (kept from file to file, so that a
// solid run continues one model) into a PackedSpool and handed over with its
// header fields: method 6, the stream header flag, the CRC and both sizes.
// The filters are chosen from the file's first piece; a file that gets E8 is
// read once more beforehand to make sure the transform can represent it.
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
// not get smaller is stored (method 0, copied from the disk by the caller);
// inside a run every file goes through the one model (a stored file would
// leave the decoder's model behind the encoder's).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "packer/BlockWriter.h"
#include "packer/PackedSpool.h"
#include "packer/ppm/PpmEncoder.h"
#include "startup/ResultCode.h"

namespace lbx {

struct PpmLevel {
  std::uint32_t order;
  std::uint32_t memoryMiB;  // the most the level uses
};

// The order and heap for a level 1 to 9 and the bytes the model will see.
PpmLevel PpmLevelFor(std::uint32_t level, std::uint64_t inputBytes);

// How a packer picks its model from the level and the bytes the model will
// see; PpmLevelFor unless a caller has its own rule (the chooser for text).
using PpmModelRule = PpmLevel (*)(std::uint32_t level, std::uint64_t inputBytes);

class PpmFilePacker {
 public:
  // level 1 to 9; totalBytes: all files of the archive (the heap of a solid run).
  PpmFilePacker(std::uint32_t level, std::uint64_t totalBytes, bool solid, PpmModelRule rule = PpmLevelFor);

  // Reads the file at path in pieces and packs it into packed (cleared
  // first). 28002 when it cannot be read or changes its size meanwhile (or
  // the spool cannot be written: 28004), 28003 without memory for the model.
  // A file that is stored after all (method 0 in the header) leaves packed
  // empty: the caller copies the file itself.
  ResultCode Pack(const std::string& path, FileHeaderFields& header, PackedSpool* packed);
  // Packs bytes already in memory the same way (a stored file's bytes are
  // copied into packed).
  ResultCode PackBytes(const std::vector<std::uint8_t>& data, FileHeaderFields& header,
                       std::vector<std::uint8_t>* packed);

  // Bytes read at a time, a multiple of the decoder's chunk; for tests.
  void SetPieceBytes(std::uint32_t bytes) { pieceBytes_ = bytes; }

 private:
  PpmStreamOptions OptionsFor(std::uint64_t inputBytes) const;
  void SetHeader(const PpmPackedStream& stream, std::uint64_t size, std::uint64_t packedSize,
                 FileHeaderFields& header) const;

  std::uint32_t level_;
  std::uint64_t totalBytes_;
  bool solid_;
  PpmModelRule rule_;
  std::uint32_t pieceBytes_ = 16 * kPpmChunkBytes;
  PpmEncoder encoder_;
  std::vector<std::uint8_t> piece_;
  std::vector<std::uint8_t> out_;
};

}  // namespace lbx
