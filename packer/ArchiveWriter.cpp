/*
 * Writes an archive front to back, as one file or as volumes of limited size. Files, folders and
 * other blocks are built in memory, measured in their stored size, given room by MakeRoomFor,
 * which may open the next volume, and only then written. Blocks pass through the optional stage in
 * WriteBlock, while main headers and file data go straight to WriteBytes, which advances
 * position_; room checks and signatures rest on that position. Create comes first, Finish closes
 * the last file, and Commit then gives temporary files their own names. result_ keeps the first
 * failure and stops later calls.
 */
#include "packer/ArchiveWriter.h"

#include <algorithm>
#include <utility>

#include "crypto/Crc32.h"
#include "packer/VolumeNaming.h"
#include "startup/BoundedText.h"
#include "startup/FileHelpers.h"

namespace lbx {

namespace {

// Also sets how often stopRequested is asked while file data is copied: once per 64 KiB at most,
// since CopyData makes one WriteBytes call per buffer.
constexpr std::uint32_t kCopyBufferSize = 1u << 16;
// The largest size a 32-bit field can hold. A size of exactly 0xFFFFFFFF still uses the short
// header; one byte more needs the large one.
constexpr std::uint64_t kLargeSizeLimit = 0xFFFFFFFFu;

// Bits of an entry header that follow from the way the writer lays the entry
// out, never from the caller's fields.
constexpr std::uint16_t kStructuralFileBits = format::kChainedBlockFollows | format::kEntryComment |
                                              format::kFileContinuedFromPrevious | format::kFileContinuesInNext |
                                              format::kFileSolid;
// A folder has no packed data, so the continuation and solid bits do not belong to this mask and
// stay as the caller set them.
constexpr std::uint16_t kStructuralFolderBits = format::kChainedBlockFollows | format::kEntryComment;

std::uint16_t CommentFlags(CommentEncoding encoding) {
  switch (encoding) {
    case CommentEncoding::Oem:
      return format::kCommentOem;
    case CommentEncoding::Utf16:
      return format::kCommentUtf16;
    case CommentEncoding::Ansi:
      break;
  }
  return 0;
}

// Counts the comment's own header as well as its text. Create and BuildChain ask this before
// BuildComment is called.
bool CommentFits(const CommentText& comment) {
  return format::kCommentHeaderSize + comment.bytes.size() <= format::kMaxCommentBlockSize;
}

ByteVector BuildComment(const CommentText& comment) {
  return BuildCommentBlock(CommentFlags(comment.encoding), comment.bytes);
}

}  // namespace

CommentText CommentText::Ansi(const std::string& text) {
  return CommentText{CommentEncoding::Ansi, ByteVector(text.begin(), text.end())};
}

CommentText CommentText::Oem(const std::string& text) {
  return CommentText{CommentEncoding::Oem, ByteVector(text.begin(), text.end())};
}

CommentText CommentText::Utf16(const std::u16string& text) {
  CommentText comment{CommentEncoding::Utf16, {}};
  // Low byte first whatever the machine's byte order: the unit 0x0041 is stored as 41 00.
  // Surrogate pairs are stored as two units, unchanged.
  for (const char16_t unit : text) AppendLe16(comment.bytes, static_cast<std::uint16_t>(unit));
  return comment;
}

ChainedBlock TaggedBlock(const char (&tag)[5], ByteVector body) {
  ChainedBlock block;
  // The array has five elements because a four-letter literal ends in a NUL; only the four letters
  // are stored.
  block.body.assign(tag, tag + 4);
  AppendBytes(block.body, body);
  return block;
}

ChainedBlock ExactTimesBlock(const platform::FileTime& creation, const platform::FileTime& lastAccess,
                             const platform::FileTime& lastWrite) {
  ByteVector times;
  // The order is part of the stored form. Three times of 8 bytes each, low half first, follow the
  // 4-byte tag, so the body is 28 bytes long.
  for (const platform::FileTime* time : {&creation, &lastAccess, &lastWrite}) {
    AppendLe32(times, time->lowDateTime);
    AppendLe32(times, time->highDateTime);
  }
  return TaggedBlock("PHLB", times);
}

// The blocks of one entry header group, plain, in the order they are written.
struct ArchiveWriter::Group {
  // The entry header must stay first: AddFile replaces the front block when it finds that the data
  // has to be split.
  std::vector<ByteVector> blocks;
};

ArchiveWriter::ArchiveWriter() = default;

ArchiveWriter::~ArchiveWriter() {
  // This also covers an archive that was finished but never committed. Abandon sets committed_, so
  // a writer that was abandoned earlier does not take this branch.
  if (options_.temporaryFiles && !committed_) {
    Abandon();
    return;
  }
  if (file_ != kInvalidFileHandle) FileClose(file_);
}

ResultCode ArchiveWriter::Fail(ResultCode code) {
  // A later error does not replace the first one, so the value returned can differ from the code
  // passed in. Callers return this result, not their own code.
  if (result_ == kResultOk) result_ = code;
  return result_;
}

// Depends on volumePaths_ already containing the current file, so OpenVolume may call this only
// after the path was added. Finish calls it again for the last volume and gets the same bits,
// because the list has not changed since that volume was opened.
std::uint16_t ArchiveWriter::MainFlags() const {
  std::uint16_t flags = options_.extraMainFlags;
  if (options_.stage) flags |= options_.stage->MainHeaderFlags();
  if (options_.solid) flags |= format::kMainSolid;
  if (options_.volumeSize != 0) flags |= format::kMainMultiVolume;
  if (options_.signer) flags |= format::kMainSigned;
  // The archive comment stands in the first file only.
  if (options_.comment && volumePaths_.size() == 1) flags |= format::kMainComment;
  return flags;
}

// Room must be planned with the size after the stage, since an enciphered block can be longer than
// the plain one built here.
std::uint64_t ArchiveWriter::Stored(std::size_t blockSize) const {
  return options_.stage ? options_.stage->StoredBlockSize(static_cast<std::uint32_t>(blockSize)) : blockSize;
}

std::uint64_t ArchiveWriter::TailSize() const {
  return (options_.endBlocks ? Stored(format::kBlockHeadSize) : 0) +
         (options_.signer ? Stored(format::kSignatureBlockSize) : 0);
}

// Whether bytes more fit into the current file with room left for its tail.
bool ArchiveWriter::Fits(std::uint64_t bytes) const {
  // Without a volume limit there is always room. Otherwise filling the volume to its last byte is
  // allowed, tail included: with a limit of 1000, a position of 900 and a tail of 7, 93 bytes fit
  // and 94 do not.
  if (options_.volumeSize == 0) return true;
  return position_ + bytes + TailSize() <= options_.volumeSize;
}

ResultCode ArchiveWriter::WriteSignature() {
  ByteVector block;
  const ResultCode signedResult = options_.signer->BuildSignatureBlock(file_, position_, &block);
  if (signedResult != kResultOk) return Fail(signedResult);
  // Building the signature reads the file and leaves its position unknown, so the end must be
  // found again or the block would land somewhere inside the signed data.
  if (FileSeek(file_, static_cast<std::int64_t>(position_), SeekOrigin::Begin) < 0) return Fail(kResultFileAccess);
  return WriteBlock(std::move(block));
}

ResultCode ArchiveWriter::Create(const std::string& path, ArchiveWriterOptions options) {
  if (result_ != kResultOk) return result_;
  if (created_) return Fail(kResultInvalidArgument);
  options_ = std::move(options);
  // Options are checked before any file is opened, so a bad one creates nothing on disk. The
  // failure is still kept, and this writer cannot be used for a second attempt.
  if (options_.mainHeaderSize < format::kMainHeaderMinSize) return Fail(kResultInvalidArgument);
  if (options_.comment && !CommentFits(*options_.comment)) return Fail(kResultInvalidArgument);
  copyBuffer_.resize(kCopyBufferSize);
  created_ = true;
  volumePaths_.push_back(path);
  return OpenVolume();
}

ResultCode ArchiveWriter::OpenVolume() {
  const bool first = volumePaths_.size() == 1;
  if (options_.temporaryFiles) {
    // A name that Commit could not replace fails now rather than after all the work.
    const char* path = volumePaths_.back().c_str();
    const std::uint32_t attributes = platform::GetFileAttributes(path);
    if (attributes != platform::kInvalidAttributes &&
        (attributes & (platform::kAttributeReadOnly | platform::kAttributeDirectory)) != 0) {
      return Fail(kResultFileAccess);
    }
    std::vector<char> temporary(volumePaths_.back().size() + 8);
    file_ = CreateFileBeside(path, options_.signer != nullptr, temporary.data(),
                             static_cast<std::uint32_t>(temporary.size()));
    if (file_ == kInvalidFileHandle) return Fail(kResultFileAccess);
    // Commit pairs this list with volumePaths_ by index, so each opened volume must add exactly
    // one name here, in the same order.
    temporaryPaths_.push_back(temporary.data());
  } else {
    // "b" reads as well: a signer reads the volume back to hash it.
    file_ = FileOpen(volumePaths_.back().c_str(), options_.signer ? "b" : "wb");
    if (file_ == kInvalidFileHandle) return Fail(kResultFileAccess);
  }
  position_ = 0;
  if (first && WriteBytes(options_.leadingBytes) != kResultOk) return result_;
  // Leading bytes move the header away from offset 0 in the first file. Finish needs the real
  // place to rewrite the header of the last volume.
  mainHeaderPosition_ = position_;
  // Written without the stage, so the main header stays plain and Finish can later overwrite it
  // with one of the same size.
  if (WriteBytes(BuildMainHeader(MainFlags(), options_.mainHeaderSize)) != kResultOk) return result_;
  if (first && options_.comment && WriteBlock(BuildComment(*options_.comment)) != kResultOk) return result_;
  // While position_ still equals this value the volume holds no entry, which tells MakeRoomFor
  // that opening another volume would not help.
  freshPosition_ = position_;
  // A volume must at least hold its main header group and its end block.
  if (!Fits(0)) return Fail(kResultInvalidArgument);
  return kResultOk;
}

ResultCode ArchiveWriter::CloseVolume() {
  // The signature comes before the end block because it covers what stands in front of it.
  // TailSize reserved room for both, so neither needs a room check here.
  if (options_.signer && WriteSignature() != kResultOk) return result_;
  if (options_.endBlocks && WriteBlock(BuildEndBlock()) != kResultOk) return result_;
  FileClose(file_);
  file_ = kInvalidFileHandle;
  return kResultOk;
}

ResultCode ArchiveWriter::StartNextVolume() {
  if (CloseVolume() != kResultOk) return result_;
  // Every name is derived from the first path, not from the previous one. The number passed is the
  // count of volumes so far: 1 when the second volume is opened.
  const std::string next = VolumePath(volumePaths_.front(), static_cast<std::uint32_t>(volumePaths_.size()));
  // "set.005" as the first name would be overwritten by the fifth volume.
  if (CompareNoCase(next.c_str(), volumePaths_.front().c_str()) == 0) return Fail(kResultInvalidArgument);
  volumePaths_.push_back(next);
  return OpenVolume();
}

// Starts a new volume when bytes do not fit into the current one. A fresh
// volume that cannot take them never will: the volume size is too small.
ResultCode ArchiveWriter::MakeRoomFor(std::uint64_t bytes) {
  if (Fits(bytes)) return kResultOk;
  if (VolumeIsFresh()) return Fail(kResultInvalidArgument);
  if (StartNextVolume() != kResultOk) return result_;
  // Checked again because a new volume may offer less room than expected, and a group too big even
  // for an empty volume must fail here instead of opening volumes without end.
  return Fits(bytes) ? kResultOk : Fail(kResultInvalidArgument);
}

ResultCode ArchiveWriter::WriteBytes(std::span<const std::uint8_t> bytes) {
  // Asked once per call, even for an empty span. A stop becomes the kept result, so the writer
  // cannot be resumed.
  if (options_.stopRequested != nullptr && options_.stopRequested()) return Fail(kResultCancelled);
  std::size_t done = 0;
  while (done < bytes.size()) {
    // FileWrite is given a 32-bit length, so larger spans go out in pieces of at most 1 GiB.
    const std::uint32_t chunk = static_cast<std::uint32_t>(std::min<std::size_t>(bytes.size() - done, 1u << 30));
    const std::int64_t written = FileWrite(file_, bytes.data() + done, chunk);
    if (written < 0) return Fail(kResultFileAccess);
    // Bytes of a short write are counted before it is reported as a full disk, so position_
    // matches what reached the file.
    position_ += static_cast<std::uint64_t>(written);
    done += static_cast<std::size_t>(written);
    if (static_cast<std::uint32_t>(written) != chunk) return Fail(kResultDiskFull);
  }
  return kResultOk;
}

// Takes its own copy because the stage may replace the block in place. The result should have the
// size that Stored announced, or the room planned for it will be wrong.
ResultCode ArchiveWriter::WriteBlock(ByteVector block) {
  if (options_.stage) {
    const ResultCode staged = options_.stage->OnHeaderBlock(block);
    if (staged != kResultOk) return Fail(staged);
  }
  return WriteBytes(block);
}

ResultCode ArchiveWriter::WriteGroup(const Group& group) {
  for (const ByteVector& block : group.blocks) {
    if (WriteBlock(block) != kResultOk) return result_;
  }
  return kResultOk;
}

// Appends the chained blocks and then the comment behind the header already in group. It is const
// and cannot record a failure, so callers must hand its result to Fail.
ResultCode ArchiveWriter::BuildChain(const std::vector<ChainedBlock>& chained,
                                     const std::optional<CommentText>& comment, Group& group) const {
  for (std::size_t i = 0; i < chained.size(); ++i) {
    // The caller's follow bit is dropped and set again by position: of three blocks the first two
    // carry it and the last does not. A comment after the chain does not count, as the entry
    // header's own flag announces it.
    std::uint16_t flags = static_cast<std::uint16_t>(chained[i].flags & ~format::kChainedBlockFollows);
    if (i + 1 < chained.size()) flags |= format::kChainedBlockFollows;
    if (format::kBlockHeadSize + chained[i].body.size() > format::kMaxBlockSize) return kResultInvalidArgument;
    group.blocks.push_back(BuildBlock(chained[i].type, flags, chained[i].body));
  }
  if (comment) {
    if (!CommentFits(*comment)) return kResultInvalidArgument;
    group.blocks.push_back(BuildComment(*comment));
  }
  return kResultOk;
}

ResultCode ArchiveWriter::AddFolder(const FolderEntry& entry) {
  if (result_ != kResultOk) return result_;
  if (!created_ || finished_) return Fail(kResultInvalidArgument);
  DirectoryHeaderFields header = entry.header;
  if (format::kDirectoryHeaderFixedSize + header.name.size() + header.trailing.size() > format::kMaxBlockSize) {
    return Fail(kResultInvalidArgument);
  }
  header.flags &= static_cast<std::uint16_t>(~kStructuralFolderBits);
  if (!entry.chained.empty()) header.flags |= format::kChainedBlockFollows;
  if (entry.comment) header.flags |= format::kEntryComment;
  Group group;
  group.blocks.push_back(BuildDirectoryHeader(header));
  const ResultCode chain = BuildChain(entry.chained, entry.comment, group);
  if (chain != kResultOk) return Fail(chain);
  std::uint64_t stored = 0;
  // The folder header, its chain and its comment are summed so that the whole group lands in one
  // volume; only packed file data is ever split.
  for (const ByteVector& block : group.blocks) stored += Stored(block.size());
  if (MakeRoomFor(stored) != kResultOk) return result_;
  return WriteGroup(group);
}

ResultCode ArchiveWriter::CopyData(EntryDataSource& source, std::uint64_t count) {
  while (count != 0) {
    const std::uint32_t want = static_cast<std::uint32_t>(std::min<std::uint64_t>(count, copyBuffer_.size()));
    // The source may deliver less than was asked for; the loop goes on until count is used up.
    const std::int64_t got = source.Read(copyBuffer_.data(), want);
    // A source that ends early (a file that shrank since it was measured)
    // would leave a header that promises bytes that are not there.
    if (got <= 0) return Fail(kResultFileAccess);
    if (WriteBytes(std::span<const std::uint8_t>(copyBuffer_.data(), static_cast<std::size_t>(got))) != kResultOk) {
      return result_;
    }
    count -= static_cast<std::uint64_t>(got);
  }
  return kResultOk;
}

ResultCode ArchiveWriter::AddFile(FileEntry entry, EntryDataSource& packed) {
  if (result_ != kResultOk) return result_;
  if (!created_ || finished_) return Fail(kResultInvalidArgument);
  FileHeaderFields& header = entry.header;
  if (format::kFileHeaderLargeFixedSize + header.name.size() + header.trailing.size() > format::kMaxBlockSize) {
    return Fail(kResultInvalidArgument);
  }

  std::unique_ptr<EntryDataSource> replacement;
  if (options_.stage) {
    // Runs before any size is looked at, because the stage may change packedSize. Flags it sets
    // survive, except the structural ones cleared below.
    const ResultCode staged = options_.stage->OnEntryData(header, packed, replacement);
    if (staged != kResultOk) return Fail(staged);
  }
  EntryDataSource& source = replacement ? *replacement : packed;

  header.flags &= static_cast<std::uint16_t>(~kStructuralFileBits);
  // An explicit choice in the entry wins. Otherwise, in a solid archive, three files get clear,
  // set, set.
  if (entry.solid.value_or(options_.solid && seenFile_)) header.flags |= format::kFileSolid;
  // One size width for all parts of the entry, so that every part's header has
  // the same length, whatever its part size.
  if (header.packedSize > kLargeSizeLimit || header.unpackedSize > kLargeSizeLimit) {
    header.flags |= format::kFileLargeSizes;
  }
  seenFile_ = true;
  // Each part starts again from these bits, so marks set for one part, such as the chain or the
  // continuation into the next volume, do not leak into the following one.
  const std::uint16_t partFlags = header.flags;

  std::uint64_t remaining = header.packedSize;
  bool firstPart = true;
  for (;;) {
    Group group;
    header.flags = partFlags;
    if (firstPart) {
      if (!entry.chained.empty()) header.flags |= format::kChainedBlockFollows;
      if (entry.comment) header.flags |= format::kEntryComment;
    } else {
      header.flags |= format::kFileContinuedFromPrevious;
    }
    // Assumes for now that all the rest fits here; the size is corrected below if it does not. The
    // header has to be built first because its stored length decides how much room is left.
    header.packedSize = remaining;
    group.blocks.push_back(BuildFileHeader(header));
    if (firstPart) {
      const ResultCode chain = BuildChain(entry.chained, entry.comment, group);
      if (chain != kResultOk) return Fail(chain);
    }
    std::uint64_t stored = 0;
    for (const ByteVector& block : group.blocks) stored += Stored(block.size());

    // At least one byte of data goes with a header, or the part would be empty.
    if (MakeRoomFor(stored + (remaining != 0 ? 1 : 0)) != kResultOk) return result_;
    std::uint64_t part = remaining;
    if (!Fits(stored + remaining)) {
      // MakeRoomFor left space for at least one byte, so this cannot go below 1. With a limit of
      // 1000, a position of 100, a stored group of 50 and a tail of 7, the part is 843 bytes; of
      // 2000 remaining, 1157 go on to later volumes.
      part = options_.volumeSize - position_ - stored - TailSize();
      header.flags |= format::kFileContinuesInNext;
      header.packedSize = part;
      // The rebuilt header has the same length as the first, since the size width was fixed for
      // the whole entry, so the part computed from stored remains right.
      group.blocks.front() = BuildFileHeader(header);
    }
    if (WriteGroup(group) != kResultOk || CopyData(source, part) != kResultOk) return result_;
    remaining -= part;
    // Tested after writing, so an empty file still gets its header and then ends here without
    // opening another volume.
    if (remaining == 0) return kResultOk;
    if (StartNextVolume() != kResultOk) return result_;
    firstPart = false;
  }
}

ResultCode ArchiveWriter::AddStoredFile(FileEntry entry, std::span<const std::uint8_t> data) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (std::size_t done = 0; done < data.size();) {
    const std::uint32_t chunk = static_cast<std::uint32_t>(std::min<std::size_t>(data.size() - done, 1u << 30));
    crc = Crc32Update(crc, data.data() + done, chunk);
    done += chunk;
  }
  entry.header.method = 0;
  entry.header.dataCrc = crc;
  // Both sizes start equal. A stage may still change packedSize in AddFile, while unpackedSize
  // keeps the length of the plain data.
  entry.header.packedSize = data.size();
  entry.header.unpackedSize = data.size();
  MemoryDataSource source(data);
  return AddFile(std::move(entry), source);
}

ResultCode ArchiveWriter::AddAuxData(std::uint16_t flags, std::uint32_t auxValue, std::uint64_t auxCountB,
                                     std::uint64_t auxCountA, std::span<const std::uint8_t> area) {
  if (result_ != kResultOk) return result_;
  if (!created_ || finished_) return Fail(kResultInvalidArgument);
  // Areas are written out in full, so counts beyond any real file are refused.
  if (auxCountA > (1ull << 40) || auxCountB > (1ull << 48)) return Fail(kResultInvalidArgument);
  const ByteVector block = BuildAuxDataBlock(flags, auxValue, auxCountB, auxCountA);
  const std::uint64_t areaSize = AuxDataAreaSize(auxCountA, auxCountB);
  // Block and area must fit into one volume together; unlike file data, the area is not split.
  // Only the block passes through the stage.
  if (MakeRoomFor(Stored(block.size()) + areaSize) != kResultOk || WriteBlock(block) != kResultOk) return result_;
  // An area longer than the counts call for is cut to areaSize without an error.
  const std::size_t given = static_cast<std::size_t>(std::min<std::uint64_t>(area.size(), areaSize));
  if (WriteBytes(area.first(given)) != kResultOk) return result_;
  // The copy buffer still holds data from earlier files and must be cleared before it serves as
  // padding. For an area of 100000 bytes with 30000 given, it is written as 65536 and then 4464
  // zeros.
  std::fill(copyBuffer_.begin(), copyBuffer_.end(), 0);
  for (std::uint64_t left = areaSize - given; left != 0;) {
    const std::size_t chunk = static_cast<std::size_t>(std::min<std::uint64_t>(left, copyBuffer_.size()));
    if (WriteBytes(std::span<const std::uint8_t>(copyBuffer_.data(), chunk)) != kResultOk) return result_;
    left -= chunk;
  }
  return kResultOk;
}

ResultCode ArchiveWriter::AddBlock(std::span<const std::uint8_t> block) {
  if (result_ != kResultOk) return result_;
  if (!created_ || finished_) return Fail(kResultInvalidArgument);
  if (MakeRoomFor(Stored(block.size())) != kResultOk) return result_;
  // The contents are not checked, so the caller answers for a correct head and size.
  return WriteBlock(ByteVector(block.begin(), block.end()));
}

ResultCode ArchiveWriter::AddRawBytes(std::span<const std::uint8_t> bytes) {
  if (result_ != kResultOk) return result_;
  if (!created_ || finished_) return Fail(kResultInvalidArgument);
  // Neither the stage nor a room check applies, but position_ advances, so later room checks and
  // signatures count these bytes.
  return WriteBytes(bytes);
}

ResultCode ArchiveWriter::Finish() {
  if (result_ != kResultOk) return result_;
  if (!created_ || finished_) return Fail(kResultInvalidArgument);
  if (options_.volumeSize != 0) {
    // Only now is it known which volume is the last one. The main header is
    // final before the signature, which covers it.
    const std::uint64_t end = position_;
    // A set that fits into one file is marked too, as its only volume is also its last. The size
    // must equal the one used in OpenVolume, or the blocks behind the header would be overwritten.
    const ByteVector main = BuildMainHeader(MainFlags() | format::kMainLastVolume, options_.mainHeaderSize);
    if (FileSeek(file_, static_cast<std::int64_t>(mainHeaderPosition_), SeekOrigin::Begin) < 0) {
      return Fail(kResultFileAccess);
    }
    if (WriteBytes(main) != kResultOk) return result_;
    // WriteBytes counted the rewritten header as new data. Without this reset the signature and
    // everything after it would be placed too far on.
    position_ = end;
    if (FileSeek(file_, static_cast<std::int64_t>(end), SeekOrigin::Begin) < 0) return Fail(kResultFileAccess);
  }
  if (options_.signer && WriteSignature() != kResultOk) return result_;
  if (options_.endBlocks && WriteBlock(BuildEndBlock()) != kResultOk) return result_;
  finished_ = true;
  // A failed close is reported because buffered data may not have reached the disk. The kept
  // result then prevents Commit from replacing an existing archive.
  if (FileClose(file_) == 0) {
    file_ = kInvalidFileHandle;
    return Fail(kResultFileAccess);
  }
  file_ = kInvalidFileHandle;
  return kResultOk;
}

ResultCode ArchiveWriter::Commit() {
  if (result_ != kResultOk) return result_;
  if (!finished_ || committed_) return Fail(kResultInvalidArgument);
  // Set before the first rename, so that the destructor does not call Abandon, whatever the
  // outcome.
  committed_ = true;
  if (!options_.temporaryFiles) return kResultOk;
  for (std::size_t i = 0; i < volumePaths_.size(); ++i) {
    if (FileReplaceWith(volumePaths_[i].c_str(), temporaryPaths_[i].c_str()) == 0) {
      // Renaming goes in volume order and is not undone. If the second of three fails, the first
      // keeps its new name and the temporary files of the second and third are deleted.
      for (std::size_t j = i; j < temporaryPaths_.size(); ++j) FileDelete(temporaryPaths_[j].c_str());
      temporaryPaths_.clear();
      return Fail(kResultFileAccess);
    }
  }
  temporaryPaths_.clear();
  return kResultOk;
}

void ArchiveWriter::Abandon() {
  if (file_ != kInvalidFileHandle) FileClose(file_);
  file_ = kInvalidFileHandle;
  // With temporary files nothing under the archive's own names was written.
  for (const std::string& path : options_.temporaryFiles ? temporaryPaths_ : volumePaths_) {
    FileDelete(path.c_str());
  }
  temporaryPaths_.clear();
  volumePaths_.clear();
  // Both marks together close the writer for good: later Add calls fail, and the destructor has
  // nothing left to delete.
  finished_ = true;
  committed_ = true;
}

}  // namespace lbx
