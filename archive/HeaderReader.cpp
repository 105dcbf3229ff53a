// Reading the blocks of an archive file: the main-header search, one block
// with its check (deciphered first in an encrypted directory, with the
// password asked again after a block whose check fails), comments, and whole
// entry header groups with their chained sub-blocks.
#include <cstring>
#include <new>

#include "archive/ArchiveExtractor.h"
#include "archive/BlockFormat.h"
#include "archive/EntryNames.h"
#include "crypto/Blowfish.h"
#include "crypto/SecureWipe.h"
#include "platform/Text.h"
#include "platform/Time.h"
#include "platform/WideText.h"
#include "startup/BoundedText.h"
#include "startup/FileHelpers.h"

namespace lbx {

namespace {

// Reads up to count bytes, continuing after short reads: the bytes read (fewer
// only at the end of the file), or -1 on a read error before any byte.
std::int64_t ReadUpTo(FileHandle file, void* buffer, std::uint32_t count) {
  std::uint8_t* out = static_cast<std::uint8_t*>(buffer);
  std::uint32_t total = 0;
  while (total < count) {
    std::int64_t got = FileRead(file, out + total, count - total);
    if (got < 0) return total == 0 ? -1 : static_cast<std::int64_t>(total);
    if (got == 0) break;
    total += static_cast<std::uint32_t>(got);
  }
  return total;
}

// total += n, false when the sum does not fit in 64 bits.
bool AddSize(std::uint64_t& total, std::uint64_t n) {
  // ~total is the room left below 2^64, so the test itself cannot overflow. With total at 2^64 - 3
  // the room is 2: n = 2 is added, n = 3 is refused and total keeps its value.
  if (n > ~total) return false;
  total += n;
  return true;
}

// FileSeek takes a signed offset, so a position above INT64_MAX would turn negative in the cast.
// kNoPosition is refused here for the same reason.
bool SeekTo(FileHandle file, std::uint64_t position) {
  if (position > static_cast<std::uint64_t>(INT64_MAX)) return false;
  return FileSeek(file, static_cast<std::int64_t>(position), SeekOrigin::Begin) >= 0;
}

}  // namespace

// Stores the new handle over reader_.archiveFile without closing the old one; the caller closes
// that first, as ExtractionPass does before its first volume and between volumes.
int ArchiveExtractor::OpenArchiveFile() {
  if (reader_.archiveMissing) {
    Fail(kResultFileAccess);
    return 0;
  }
  reader_.archiveFile = FileOpen(reader_.archivePath, "rb");
  if (reader_.archiveFile == kInvalidFileHandle) {
    Fail(kResultFileAccess);
    return 0;
  }
  return 1;
}

int ArchiveExtractor::FindMainHeader() {
  FileHandle file = reader_.archiveFile;
  const std::int64_t remembered = FileTell(file);
  const std::int64_t size = FileGetSize(file);
  if (size < 0 || remembered < 0) {
    Fail(kResultFileAccess);
    return 0;
  }
  const std::uint32_t wanted = size < format::kMainSearchBytes ? static_cast<std::uint32_t>(size)
                                                                : format::kMainSearchBytes;
  std::uint8_t* bytes = new (std::nothrow) std::uint8_t[wanted + 1];
  if (bytes == nullptr) {
    Fail(kResultNoMemory);
    return 0;
  }
  std::int64_t got = -1;
  if (FileSeek(file, 0, SeekOrigin::Begin) >= 0) got = ReadUpTo(file, bytes, wanted);
  if (got < 0) {
    delete[] bytes;
    Fail(kResultFileAccess);
    return 0;
  }
  const std::int64_t offset = blocks::FindMainHeaderIn(bytes, static_cast<std::uint32_t>(got));
  blocks::BlockHead head{};
  if (offset >= 0) head = blocks::ParseBlockHead(bytes + offset);
  delete[] bytes;
  FileSeek(file, remembered, SeekOrigin::Begin);
  if (offset < 0) return 0;

  reader_.archiveStart = static_cast<std::uint64_t>(offset);
  reader_.mainGroupSize = head.blockSize;
  const std::uint16_t flags = head.blockFlags;
  reader_.encryptedDirectory = (flags & format::kMainEncryptedDirectory) != 0;
  reader_.solid = (flags & format::kMainSolid) != 0;
  reader_.multiVolume = (flags & format::kMainMultiVolume) != 0;
  reader_.lastVolume = (flags & format::kMainLastVolume) != 0;
  reader_.hasArchiveComment = (flags & format::kMainComment) != 0;
  reader_.isSigned = (flags & format::kMainSigned) != 0;
  if (reader_.hasArchiveComment) {
    reader_.mainGroupSize += ReadCommentBlock(reader_.archiveStart + head.blockSize, nullptr);
  }
  return 1;
}

int ArchiveExtractor::ReadBlock(std::uint32_t* storedSize) {
  FileHandle file = reader_.archiveFile;
  std::uint8_t* block = headerBuffer_;
  if (!reader_.encryptedDirectory) {
    std::int64_t got = ReadUpTo(file, block, format::kBlockHeadSize);
    if (got == 0) return 0;  // the sequence ends here
    if (got < 0) {
      Fail(kResultFileAccess);
      return 0;
    }
    // A block cut short by the end of the file is a cut-off archive (an
    // incomplete download, or bytes inserted before it), not its end: ending
    // quietly here would report the missing entries as a complete extraction.
    if (got < format::kBlockHeadSize) {
      Fail(kResultInvalidData);
      return 0;
    }
    const std::uint32_t blockSize = blocks::Le16(block + 5);
    if (blockSize < format::kBlockHeadSize) {
      Fail(kResultInvalidData);
      return 0;
    }
    const std::uint32_t body = blockSize - format::kBlockHeadSize;
    got = ReadUpTo(file, block + format::kBlockHeadSize, body);
    if (got != static_cast<std::int64_t>(body)) {
      Fail(got < 0 ? kResultFileAccess : kResultInvalidData);
      return 0;
    }
    if (!blocks::BlockCheckHolds(block, blockSize)) {
      Fail(kResultInvalidData);
      return 0;
    }
    *storedSize = blockSize;
    return 1;
  }

  const std::int64_t start = FileTell(file);
  bool askAgain = false;
  for (;;) {
    std::uint8_t lengthBytes[2];
    std::int64_t got = ReadUpTo(file, lengthBytes, 2);
    if (got == 0) return 0;
    if (got < 2) {
      Fail(got < 0 ? kResultFileAccess : kResultInvalidData);  // cut short, as above
      return 0;
    }
    const std::uint32_t length = blocks::Le16(lengthBytes);
    // Fewer bytes than a block head can never be a block, whatever the password.
    if (length < format::kBlockHeadSize) {
      Fail(kResultInvalidData);
      return 0;
    }
    got = ReadUpTo(file, block, length);
    if (got != static_cast<std::int64_t>(length)) {
      Fail(got < 0 ? kResultFileAccess : kResultInvalidData);
      return 0;
    }
    if (!DecryptHeaderBlock(length, askAgain)) return 0;
    const std::uint32_t blockSize = blocks::Le16(block + 5);
    // Under a wrong password the size is noise as well; the check then fails.
    if (blockSize >= format::kBlockHeadSize && blockSize <= length && blocks::BlockCheckHolds(block, blockSize)) {
      *storedSize = length + 2;
      return 1;
    }
    if (start < 0 || FileSeek(file, start, SeekOrigin::Begin) < 0) {
      Fail(kResultFileAccess);
      return 0;
    }
    askAgain = true;
  }
}

// Deciphers headerBuffer_ in place. A return of 1 does not mean the password was right; ReadBlock
// learns that from the block check. The password stays in reader_.dirPassword, so later blocks use
// it without asking until a check fails.
int ArchiveExtractor::DecryptHeaderBlock(std::uint32_t length, bool askAgain) {
  if (reader_.dirPassword[0] == '\0' || askAgain) {
    PasswordCallback ask = callbacks_.onArchivePassword.function;
    if (ask == nullptr) {
      Fail(kResultCancelled);
      return 0;
    }
    // The callback gets the last answer and writes the new one into dirPasswordQuery, so the old
    // text needs a buffer of its own.
    char previous[kPathSize];
    std::memcpy(previous, reader_.dirPasswordQuery, kPathSize);
    char fileName[kPathSize];
    CopyFileNamePart(reader_.archivePath, fileName, kPathSize);
    std::int32_t reply = ask(callbacks_.onArchivePassword.user, previous, reader_.dirPasswordQuery, fileName);
    SecureWipe(previous, sizeof(previous));
    // The callback fills this buffer; the forced terminator bounds the strlen that measures the
    // key below.
    reader_.dirPasswordQuery[kPathSize - 1] = '\0';
    if (reply == 0) {
      Fail(kResultCancelled);
      return 0;
    }
    std::memcpy(reader_.dirPassword, reader_.dirPasswordQuery, kPathSize);
  }
  // The key is derived anew for every block and wiped right after use.
  BlowfishKeySchedule schedule;
  BlowfishSetKey(reader_.dirPassword, static_cast<std::uint32_t>(std::strlen(reader_.dirPassword)), &schedule);
  BlowfishDecrypt(headerBuffer_, length, &schedule);
  SecureWipe(&schedule, sizeof(schedule));
  return 1;
}

std::uint32_t ArchiveExtractor::ReadCommentBlock(std::uint64_t position, EntryRecord* entry) {
  FileHandle file = reader_.archiveFile;
  if (position != kNoPosition && !SeekTo(file, position)) {
    Fail(kResultFileAccess);
    return 0;
  }
  const std::int64_t commentPosition = FileTell(file);
  std::uint32_t storedSize = 0;
  if (!ReadBlock(&storedSize)) return 0;
  const std::uint8_t* block = headerBuffer_;
  const blocks::BlockHead head = blocks::ParseBlockHead(block);
  char* text = nullptr;
  std::uint32_t length = 0;
  if (head.blockSize != format::kCommentHeaderSize) {
    if (head.blockType != format::kTypeComment || head.blockSize > format::kMaxCommentBlockSize ||
        head.blockSize < format::kCommentHeaderSize) {
      Fail(kResultInvalidData);
      return 0;
    }
    // blockSize zeroed bytes hold the text and at least one terminator.
    text = new (std::nothrow) char[head.blockSize]();
    if (text == nullptr) {
      Fail(kResultNoMemory);
      return 0;
    }
    const std::uint32_t bytes = head.blockSize - format::kCommentHeaderSize;
    const std::uint8_t* stored = block + format::kCommentHeaderSize;
    if (head.blockFlags & format::kCommentOem) {
      std::memcpy(text, stored, bytes);
      platform::OemToAnsi(text, text, bytes);
      length = bytes;
    } else if (head.blockFlags & format::kCommentUtf16) {
      platform::WideToAnsi(stored, bytes / 2, text, bytes);
      length = bytes / 2;
    } else {
      std::memcpy(text, stored, bytes);
      length = bytes;
    }
  }
  if (entry == nullptr) {
    delete[] reader_.archiveComment;
    reader_.archiveComment = text;
    reader_.archiveCommentLength = length;
  } else {
    ReleaseEntryComment(*entry);
    entry->comment = text;
    entry->commentLength = length;
    entry->commentPosition = static_cast<std::uint64_t>(commentPosition);
  }
  return storedSize;
}

void ArchiveExtractor::FillFileEntry(EntryRecord* entry, std::uint16_t flags) {
  blocks::ParsedFileHeader header;
  blocks::ParseFileHeader(headerBuffer_, blocks::Le16(headerBuffer_ + 5), &header);
  entry->storedNameLength =
      NormaliseEntryName(entry->name, header.name, header.nameLength, (flags & format::kEntryOemName) != 0, false);
  entry->packedSize = header.packedSize;
  entry->unpackedSize = header.unpackedSize;
  entry->dosDateTime = header.dosDateTime;
  entry->attributes = header.attributes;
  entry->version = header.version;
  entry->dataCrc = header.dataCrc;
  entry->creatorByte = header.creatorByte;
  entry->method = header.method;
  entry->streamHeaderFlag = header.streamHeaderFlag;
  entry->cipherType = blocks::CipherTypeOf(flags);
  entry->isEntry = 1;
}

void ArchiveExtractor::FillFolderEntry(EntryRecord* entry, std::uint16_t flags) {
  blocks::ParsedDirectoryHeader header;
  blocks::ParseDirectoryHeader(headerBuffer_, blocks::Le16(headerBuffer_ + 5), &header);
  entry->storedNameLength =
      NormaliseEntryName(entry->name, header.name, header.nameLength, (flags & format::kEntryOemName) != 0, true);
  entry->attributes = header.attributes;
  entry->isEntry = 1;
}

int ArchiveExtractor::ReadChain(EntryRecord* entry, std::uint16_t lastFlags, std::uint64_t* advance) {
  FileHandle file = reader_.archiveFile;
  while (lastFlags & format::kChainedBlockFollows) {
    const std::int64_t position = FileTell(file);
    std::uint32_t storedSize = 0;
    if (!ReadBlock(&storedSize)) return 0;
    const std::uint8_t* block = headerBuffer_;
    const std::uint32_t blockSize = blocks::Le16(block + 5);
    switch (blocks::TagOf(block, blockSize)) {
      case blocks::SubBlockTag::ExactTimes: {
        blocks::ExactTimes times;
        if (!blocks::ParseExactTimes(block, blockSize, &times)) {
          Fail(kResultInvalidData);
          return 0;
        }
        platform::FileTimeToLocalFileTime(&times.creation, &entry->creationTime);
        platform::FileTimeToLocalFileTime(&times.lastAccess, &entry->lastAccessTime);
        platform::FileTimeToLocalFileTime(&times.lastWrite, &entry->lastWriteTime);
        entry->hasExactTimes = 1;
        break;
      }
      case blocks::SubBlockTag::DsPosition:
        if (entry->dsPosition == kNoPosition) entry->dsPosition = static_cast<std::uint64_t>(position);
        break;
      case blocks::SubBlockTag::LaPosition:
        if (entry->laPosition == kNoPosition) entry->laPosition = static_cast<std::uint64_t>(position);
        break;
      case blocks::SubBlockTag::Ignored:
      case blocks::SubBlockTag::None:
        break;
    }
    entry->groupSize += storedSize;
    if (!AddSize(*advance, storedSize)) {
      Fail(kResultInvalidData);
      return 0;
    }
    lastFlags = blocks::Le16(block + 3);
  }
  return 1;
}

int ArchiveExtractor::ReadEntryHeader(EntryRecord* entry) {
  FileHandle file = reader_.archiveFile;
  if (!SeekTo(file, reader_.nextBlockPosition)) {
    SequenceEndsBeyondFile();
    return 0;
  }
  entry->headerPosition = reader_.nextBlockPosition;
  entry->dsPosition = kNoPosition;
  entry->laPosition = kNoPosition;
  entry->commentPosition = kNoPosition;
  std::uint32_t storedSize = 0;
  if (!ReadBlock(&storedSize)) {
    if (result_ == kResultOk) SequenceEndsBeyondFile();
    return 0;
  }

  const blocks::BlockHead head = blocks::ParseBlockHead(headerBuffer_);
  entry->flags = head.blockFlags;
  entry->blockType = head.blockType;
  entry->headerCheck = head.headerCheck;
  entry->groupSize = storedSize;
  std::uint64_t advance = storedSize;

  switch (head.blockType) {
    case format::kTypeAuxData: {
      blocks::ParsedAuxData aux;
      if (!blocks::ParseAuxData(headerBuffer_, head.blockSize, &aux)) {
        Fail(kResultInvalidData);
        return 0;
      }
      reader_.auxPosition = reader_.nextBlockPosition;
      reader_.auxValue = aux.auxValue;
      reader_.auxSeen = true;
      entry->isEntry = 0;
      // An auxiliary block has no chained blocks; its data area is skipped.
      if (!AddSize(advance, blocks::AuxDataAreaSize(aux))) {
        Fail(kResultInvalidData);
        return 0;
      }
      return AdvanceTo(advance);
    }
    case format::kTypeSignature:
      reader_.signaturePosition = reader_.nextBlockPosition;
      reader_.signatureSeen = true;
      return 0;
    case format::kTypeEnd:
      return 0;
    case format::kTypeFile: {
      blocks::ParsedFileHeader header;
      if (!blocks::ParseFileHeader(headerBuffer_, head.blockSize, &header)) {
        Fail(kResultInvalidData);
        return 0;
      }
      FillFileEntry(entry, head.blockFlags);
      if (head.blockFlags & format::kEntrySigned) reader_.isSigned = true;
      if ((head.blockFlags & format::kFileContinuedFromPrevious) && !reader_.continuationAllowed) {
        Fail(kResultNotFirstVolume);
        return 0;
      }
      if (!AddSize(advance, entry->packedSize)) {
        Fail(kResultInvalidData);
        return 0;
      }
      break;
    }
    case format::kTypeDirectory: {
      blocks::ParsedDirectoryHeader header;
      if (!blocks::ParseDirectoryHeader(headerBuffer_, head.blockSize, &header)) {
        Fail(kResultInvalidData);
        return 0;
      }
      FillFolderEntry(entry, head.blockFlags);
      if (head.blockFlags & format::kEntrySigned) reader_.isSigned = true;
      break;
    }
    default:
      entry->isEntry = 0;
      break;
  }

  if (!ReadChain(entry, head.blockFlags, &advance)) return 0;
  if ((head.blockType == format::kTypeFile || head.blockType == format::kTypeDirectory) &&
      (head.blockFlags & format::kEntryComment)) {
    const std::uint32_t commentSize = ReadCommentBlock(kNoPosition, entry);
    entry->groupSize += commentSize;
    if (!AddSize(advance, commentSize)) Fail(kResultInvalidData);
    if (result_ != kResultOk) return 0;
  }
  return AdvanceTo(advance);
}

void ArchiveExtractor::SequenceEndsBeyondFile() {
  // The sequence may end with the file, but not before the place where the
  // data of its last group say the next block begins: that file was cut off
  // inside those data.
  const std::int64_t size = FileGetSize(reader_.archiveFile);
  if (size >= 0 && reader_.nextBlockPosition > static_cast<std::uint64_t>(size)) Fail(kResultInvalidData);
}

int ArchiveExtractor::AdvanceTo(std::uint64_t advance) {
  // Sizes that carry the position past 2^64 would bring it back to this block
  // or before it, and the walk would never end.
  std::uint64_t next = reader_.nextBlockPosition;
  // The sum is made on a copy, so a refused step leaves nextBlockPosition as it was. Since advance
  // includes at least a 7-byte head, each accepted step moves strictly forward.
  if (!AddSize(next, advance)) {
    Fail(kResultInvalidData);
    return 0;
  }
  reader_.nextBlockPosition = next;
  return 1;
}

}  // namespace lbx
