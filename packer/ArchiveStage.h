// A stage through which everything the archive writer stores passes before it
// is written. The writer itself stores plain blocks and the packed bytes as it
// is given them; encryption (a Blowfish-enciphered directory, AES per entry)
// is a stage handed to the writer, so the writer never needs to know a cipher.
#pragma once

#include <cstdint>
#include <memory>

#include "packer/BlockWriter.h"
#include "packer/EntryData.h"
#include "startup/ResultCode.h"

namespace lbx {

class ArchiveStage {
 public:
  virtual ~ArchiveStage() = default;

  // Bits added to the flags of every main header (an enciphered directory
  // needs 0x0002; entries with their own encryption may announce 0x0080).
  virtual std::uint16_t MainHeaderFlags() const { return 0; }

  // The bytes a plain block of blockSize bytes occupies once OnHeaderBlock has
  // replaced it (for an enciphered directory: 2 + blockSize rounded up to 8).
  // The writer plans volumes with it before a block is passed through.
  virtual std::uint64_t StoredBlockSize(std::uint32_t blockSize) const { return blockSize; }

  // Every block after a main header, in archive order, just before it is
  // written; may replace it by its stored form of StoredBlockSize bytes.
  virtual ResultCode OnHeaderBlock(ByteVector& /*block*/) { return kResultOk; }

  // Once per file entry, before its first header is built: may set cipher
  // flags in header, change header.packedSize, and put into replacement a
  // source that delivers the stored stream (exactly header.packedSize bytes)
  // by reading from plain. Leaving replacement empty keeps plain.
  virtual ResultCode OnEntryData(FileHeaderFields& /*header*/, EntryDataSource& /*plain*/,
                                 std::unique_ptr<EntryDataSource>& /*replacement*/) {
    return kResultOk;
  }
};

}  // namespace lbx
