// Writes an LBX archive: the main header with its flags, an archive comment,
// file and folder entries with their sub-blocks and comments, auxiliary and any
// other blocks, the end block; optionally as a set of volume files of limited
// size, across which a file's packed data is split.
//
// Entries carry their packed bytes ready-made: method 0 is the file itself,
// other methods come from an encoder, which hands over the bytes together with
// the header fields that belong to them (method, dictionary index, stream
// header flag, CRC, sizes). The writer sets only the structural flag bits
// (chained sub-block, comment, 64-bit sizes, solid run, continuation); every
// other field is written as given, so tests can store unusual values, and the
// raw builders of BlockWriter.h can write anything at all.
//
// With a signer, each volume ends with a signature block (through the stage,
// so an enciphered directory stores it enciphered) and then the end block;
// the file is opened for reading as well, so the signed bytes can be read back.
//
// Usage: Create, then Add... in archive order, then Finish (and Commit, with
// temporaryFiles). The first failure is kept: every later call returns it
// without writing. Abandon deletes what was written.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "packer/ArchiveSigner.h"
#include "packer/ArchiveStage.h"
#include "packer/BlockWriter.h"
#include "packer/EntryData.h"
#include "platform/FileSystem.h"
#include "startup/ResultCode.h"

namespace lbx {

enum class CommentEncoding { Ansi, Oem, Utf16 };

struct CommentText {
  CommentEncoding encoding = CommentEncoding::Ansi;
  ByteVector bytes;  // as stored: ANSI or OEM bytes, or UTF-16LE code units

  static CommentText Ansi(const std::string& text);
  static CommentText Oem(const std::string& text);
  static CommentText Utf16(const std::u16string& text);
};

// A block chained behind an entry header; the writer sets or clears its flag
// 0x8000 by its place in the chain.
struct ChainedBlock {
  std::uint8_t type = format::kTypeTagged;
  std::uint16_t flags = 0;
  ByteVector body;  // everything after the 7-byte head (a tagged sub-block begins with its tag)
};

// A tagged sub-block ("SULB", "DSLB", "LALB", or any other tag) with its body after the tag.
ChainedBlock TaggedBlock(const char (&tag)[5], ByteVector body = {});

// The "PHLB" sub-block: creation, last-access and last-write time, UTC.
ChainedBlock ExactTimesBlock(const platform::FileTime& creation, const platform::FileTime& lastAccess,
                             const platform::FileTime& lastWrite);

struct FileEntry {
  // Name, method, sizes, CRC, attributes, DOS time, version, creator byte and
  // the flag bits of cipher, dictionary, OEM name and signature. packedSize is
  // the number of bytes the data source delivers.
  FileHeaderFields header;
  std::vector<ChainedBlock> chained;
  std::optional<CommentText> comment;
  // Flag 0x0004. Unset: in a solid archive every file entry after the first
  // continues the solid run; in other archives none does.
  std::optional<bool> solid;
};

struct FolderEntry {
  DirectoryHeaderFields header;
  std::vector<ChainedBlock> chained;
  std::optional<CommentText> comment;
};

struct ArchiveWriterOptions {
  bool solid = false;  // main header flag 0x0004 and the default of FileEntry::solid
  // 0: one archive file. Otherwise the size limit of every volume file; the
  // archive is then a volume set (flag 0x0008) even when it fits into one file.
  std::uint64_t volumeSize = 0;
  std::uint16_t extraMainFlags = 0;  // further main header bits, written as given
  std::uint16_t mainHeaderSize = format::kMainHeaderDefaultSize;
  ByteVector leadingBytes;  // written before the main header of the first file (a program, a settings block)
  std::optional<CommentText> comment;  // archive comment, stored in the first file
  bool endBlocks = true;               // false: files end without an end block
  ArchiveStage* stage = nullptr;       // not owned; must outlive the writer
  // Signs every volume (main header flag 0x2000 and a signature block after
  // its last entry, over every byte of the file in front of the block). Not
  // owned; must outlive the writer.
  const ArchiveSigner* signer = nullptr;
  // Writes every file under a temporary name beside its own (CreateFileBeside)
  // and gives them their names only in Commit, replacing files of those names:
  // a run that fails or is stopped leaves an existing archive as it was. A
  // writer that ends uncommitted deletes its temporary files.
  bool temporaryFiles = false;
  // Asked before every write; true stops the writer with 28001.
  bool (*stopRequested)() = nullptr;
};

class ArchiveWriter {
 public:
  ArchiveWriter();
  ArchiveWriter(const ArchiveWriter&) = delete;
  ArchiveWriter& operator=(const ArchiveWriter&) = delete;
  // Closes an open file; an unfinished archive stays as far as it was written
  // (with temporaryFiles it is deleted).
  ~ArchiveWriter();

  // Creates the first (or only) archive file and writes its main header and
  // the archive comment. 28002 when the file cannot be created; 28008 for an
  // option that cannot be written (comment too long, main header too short).
  ResultCode Create(const std::string& path, ArchiveWriterOptions options);

  ResultCode AddFolder(const FolderEntry& entry);
  // An entry whose packed bytes come from packed (header.packedSize of them).
  ResultCode AddFile(FileEntry entry, EntryDataSource& packed);
  // A stored entry (method 0): sizes and CRC are taken from data.
  ResultCode AddStoredFile(FileEntry entry, std::span<const std::uint8_t> data);
  // An auxiliary block and its data area; area may be shorter than the area's
  // size (the rest is zeros).
  ResultCode AddAuxData(std::uint16_t flags, std::uint32_t auxValue, std::uint64_t auxCountB,
                        std::uint64_t auxCountA, std::span<const std::uint8_t> area = {});
  // Any complete block (unknown types, signature blocks, damaged blocks), passed through the stage.
  ResultCode AddBlock(std::span<const std::uint8_t> block);
  // Bytes written exactly as given, outside the block structure.
  ResultCode AddRawBytes(std::span<const std::uint8_t> bytes);

  // Writes the end block, marks the last volume and closes the file.
  ResultCode Finish();
  // With temporaryFiles, after Finish: renames every file to its own name,
  // replacing what has that name (28002 when that fails: the files not yet
  // renamed are deleted). Without temporaryFiles there is nothing to do.
  ResultCode Commit();
  // Closes and deletes every file written.
  void Abandon();

  ResultCode GetResult() const { return result_; }
  // Paths of the files written so far, first volume first.
  const std::vector<std::string>& VolumePaths() const { return volumePaths_; }
  // Where those files are now: their temporary names until Commit.
  const std::vector<std::string>& WrittenPaths() const {
    return options_.temporaryFiles ? temporaryPaths_ : volumePaths_;
  }

 private:
  struct Group;

  ResultCode Fail(ResultCode code);
  std::uint16_t MainFlags() const;
  std::uint64_t Stored(std::size_t blockSize) const;
  bool Fits(std::uint64_t bytes) const;
  // What every volume keeps free behind its entries: signature and end block.
  std::uint64_t TailSize() const;
  // The signature block over everything written to the current file so far.
  ResultCode WriteSignature();
  bool VolumeIsFresh() const { return position_ == freshPosition_; }
  ResultCode OpenVolume();
  ResultCode CloseVolume();
  ResultCode StartNextVolume();
  ResultCode MakeRoomFor(std::uint64_t bytes);
  ResultCode WriteBytes(std::span<const std::uint8_t> bytes);
  ResultCode WriteBlock(ByteVector block);
  ResultCode WriteGroup(const Group& group);
  ResultCode CopyData(EntryDataSource& source, std::uint64_t count);
  ResultCode BuildChain(const std::vector<ChainedBlock>& chained, const std::optional<CommentText>& comment,
                        Group& group) const;

  ArchiveWriterOptions options_;
  std::vector<std::string> volumePaths_;
  std::vector<std::string> temporaryPaths_;  // with temporaryFiles: one per volume path
  platform::FileHandle file_ = platform::kInvalidFileHandle;
  std::uint64_t position_ = 0;           // bytes written to the current file
  std::uint64_t freshPosition_ = 0;      // position behind the current file's main header group
  std::uint64_t mainHeaderPosition_ = 0; // where the current file's main header stands
  bool created_ = false;
  bool finished_ = false;
  bool committed_ = false;
  bool seenFile_ = false;
  ResultCode result_ = kResultOk;
  std::vector<std::uint8_t> copyBuffer_;
};

}  // namespace lbx
