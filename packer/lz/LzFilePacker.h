// Files packed with methods 1 to 4 for the archive writer: each file is read
// in pieces (whole decoder chunks where filters run over them), so that memory
// follows the window, not the file; it is packed by one LzEncoder (kept from
// file to file, so a solid run shares its window) into a PackedSpool and
// handed over with the header fields that go with the bytes: method,
// dictionary bits 8 to 11 of the flags, the stream header flag, the CRC and
// both sizes. The file is read once to pack it, and once before that when it
// gets the E8 transform, to make sure the transform can represent it.
//
// Outside a solid run every file gets a fresh encoder but all get the same
// dictionary, the smallest that holds the largest file: the extractor keeps
// its window from entry to entry while the size stays, so it allocates (and
// the system clears) one window for the archive instead of one per file. Each
// encoder's match finder is still sized by its own file. A file that would not
// get smaller is stored (method 0) instead, copied from the disk by the
// caller. Inside a run every file stays with the one encoder and its
// dictionary, because a stored entry would leave a gap in the window that the
// decoder never sees.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "packer/BlockWriter.h"
#include "packer/EntryData.h"
#include "packer/PackedSpool.h"
#include "packer/lz/LzEncoder.h"
#include "startup/ResultCode.h"

namespace lbx {

class LzFilePacker {
 public:
  // method 1 to 4 (recorded as given), level 1 to 9, dictionary 0 (chosen from
  // the level and totalBytes in a solid run, largestFile outside one) or a
  // power of two from 2^15 to 2^30.
  LzFilePacker(std::uint32_t method, std::uint32_t level, std::uint32_t dictionarySize, std::uint64_t totalBytes,
               std::uint64_t largestFile, bool solid);

  // Reads the file at path in pieces and packs it into packed (cleared
  // first), setting the header's method, flags (dictionary bits),
  // streamHeaderFlag, dataCrc and sizes. 28002 when the file cannot be read
  // or changes its size meanwhile (or the spool cannot be written: 28004),
  // 28003 without memory, 28008 for a dictionary size the format cannot name.
  // A file that is stored after all (method 0 in the header) leaves packed
  // empty: the caller copies the file itself.
  ResultCode Pack(const std::string& path, FileHeaderFields& header, PackedSpool* packed);

  // Packs bytes already in memory the same way.
  ResultCode PackBytes(const std::vector<std::uint8_t>& data, FileHeaderFields& header,
                       std::vector<std::uint8_t>* packed);

  // The dictionary of the last file packed (before the first: of the run).
  std::uint32_t DictionarySize() const { return encoder_->DictionarySize(); }
  // Bytes read at a time (with filters rounded to whole decoder chunks); for tests.
  void SetPieceBytes(std::uint32_t bytes) { pieceBytes_ = bytes; }

 private:
  // The next piece from offset on, at most `most` bytes: whole chunks of the
  // window (0: any number of bytes).
  ResultCode ReadPiece(FileDataSource& source, std::uint32_t window, std::uint32_t start, std::uint64_t offset,
                       std::uint64_t most, std::vector<std::uint8_t>* piece) const;
  // Up to count bytes (fewer at the end of the file).
  void SetHeader(const LzPackedEntry& entry, std::uint64_t size, std::uint64_t packedSize,
                 FileHeaderFields& header) const;

  std::uint32_t method_;
  std::uint32_t level_;
  std::uint32_t dictionarySize_;
  bool solid_;
  std::uint32_t pieceBytes_ = 4u << 20;  // or one window, when larger
  std::unique_ptr<LzEncoder> encoder_;
  std::vector<std::uint8_t> piece_;
};

// Whether size is a dictionary the format can name: a power of two, 2^15 to 2^30.
bool IsLzDictionarySize(std::uint64_t size);

}  // namespace lbx
