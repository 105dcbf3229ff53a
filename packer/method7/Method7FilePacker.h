// Files packed with method 7 for the archive writer: each file is read in
// pieces of whole decoder chunks (so that no file has to fit in memory) and
// packed by one Method7Encoder (kept from file to file in a solid run, so
// that the run shares its window and its models) and handed over with the
// header fields
// that go with the bytes: method 7, dictionary bits 8 to 11 of the flags, the
// stream header flag, the CRC and both sizes.
//
// Outside a solid run every file gets a fresh encoder but all get the same
// dictionary, the smallest that holds the largest file (the extractor then
// keeps one window for the archive), and a file that would not get smaller is
// stored (method 0). Inside a run every file stays with the one encoder: a
// stored entry would leave a gap in the decoder's window and models.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "packer/BlockWriter.h"
#include "packer/EntryData.h"
#include "packer/method7/Method7Encoder.h"
#include "startup/ResultCode.h"

namespace lbx {

class Method7FilePacker {
 public:
  // level 1 to 9, dictionary 0 (chosen from the level and totalBytes in a
  // solid run, largestFile outside one) or a power of two from 2^15 to 2^30.
  // finderThread lets the match finder run on a second thread (the same
  // bytes come out either way).
  Method7FilePacker(std::uint32_t level, std::uint32_t dictionarySize, std::uint64_t totalBytes,
                    std::uint64_t largestFile, bool solid, bool finderThread = false);

  // Reads the file at path in pieces (twice: once for its size, CRC and
  // filters) and packs it; 28002 when the file cannot be read or changes
  // between the readings, 28003 without memory, 28008 for a dictionary size
  // the format cannot name. A file that is stored (method 0 in the header)
  // leaves packed empty: the caller copies the file itself.
  ResultCode Pack(const std::string& path, FileHeaderFields& header, std::vector<std::uint8_t>* packed);
  // Packs bytes already in memory the same way (a stored file's bytes are copied to packed).
  ResultCode PackBytes(const std::vector<std::uint8_t>& data, FileHeaderFields& header,
                       std::vector<std::uint8_t>* packed);

  std::uint32_t DictionarySize() const { return encoder_->DictionarySize(); }
  // Bytes read at a time (rounded to whole decoder chunks); for tests.
  void SetPieceBytes(std::uint32_t bytes) { pieceBytes_ = bytes; }

 private:
  // The next piece into pieceBuffer_; *got is its size, 0 at the end.
  ResultCode ReadPiece(FileDataSource& source, std::uint32_t window, std::uint32_t start, std::uint64_t offset,
                       std::uint64_t limit, std::size_t* got);
  ResultCode StoreFile(std::uint64_t size, std::uint32_t crc, FileHeaderFields& header,
                       std::vector<std::uint8_t>* packed);
  ResultCode Finish(Method7PackedEntry& entry, std::uint64_t size, FileHeaderFields& header,
                    std::vector<std::uint8_t>* packed, const std::vector<std::uint8_t>* data);

  std::uint32_t level_;
  std::uint32_t dictionarySize_;
  bool solid_;
  bool finderThread_;
  std::uint32_t pieceBytes_ = 32u << 20;  // or one window, when larger
  std::unique_ptr<Method7Encoder> encoder_;
  std::unique_ptr<std::uint8_t[]> pieceBuffer_;
  std::size_t pieceCapacity_ = 0;
};

}  // namespace lbx
