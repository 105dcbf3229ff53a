// The extraction and test passes: every entry of every volume, in archive
// order, selected or (in a solid archive) decoded anyway to keep the decoder
// state, written below the target folder with its times and attributes.
#include <cstring>

#include "archive/ArchiveExtractor.h"
#include "archive/BlockFormat.h"
#include "archive/PackedInput.h"
#include "archive/TargetPath.h"
#include "platform/Time.h"
#include "startup/BoundedText.h"
#include "startup/FileHelpers.h"

namespace lbx {

bool ArchiveExtractor::PassMayStart() {
  // A failure stays until Close; nothing is read on top of it, and nothing
  // can be read before Open.
  if (result_ != kResultOk) return false;
  if (headerBuffer_ == nullptr) {
    Fail(kResultFileAccess);
    return false;
  }
  return true;
}

bool ArchiveExtractor::NotifyFileStart(const char* entryName, const char* target) {
  FileStartCallback notify = callbacks_.onFileStart.function;
  if (notify == nullptr || notify(callbacks_.onFileStart.user, entryName, target) == 1) return true;
  Fail(kResultCancelled);
  return false;
}

bool ArchiveExtractor::NotifyFileDone(const char* entryName, const char* target, std::uint64_t unpackedSize,
                                      std::uint64_t packedSize, ResultCode result) {
  FileDoneCallback notify = callbacks_.onFileDone.function;
  if (notify == nullptr) return true;
  std::int32_t reply = notify(callbacks_.onFileDone.user, entryName, target, operation_,
                              static_cast<std::uint32_t>(unpackedSize), static_cast<std::uint32_t>(unpackedSize >> 32),
                              static_cast<std::uint32_t>(packedSize), static_cast<std::uint32_t>(packedSize >> 32),
                              result);
  if (reply == 1) return true;
  Fail(kResultCancelled);
  return false;
}

// A file that replaces an existing one is written beside it and put in its
// place only when complete (FinishFile), so that a failed, cancelled or killed
// run leaves the old file as it was. Where no such name can be had, the file
// is written in place.
platform::FileHandle ArchiveExtractor::CreateOutputFile() {
  outputTemporary_[0] = '\0';
  if (IsExistingFile(targetPath_) != 0) {
    const platform::FileHandle file = CreateFileBeside(targetPath_, false, outputTemporary_, kPathSize);
    if (file != kInvalidFileHandle) return file;
  }
  return CreateFileForWriting(targetPath_);
}

void ArchiveExtractor::DeletePartialFile() {
  const char* partial = outputTemporary_[0] != '\0' ? outputTemporary_ : targetPath_;
  // The check is made again: a link put into the target's path meanwhile is
  // not followed to delete something elsewhere.
  if (TargetStaysInside(targetFolder_, partial)) FileDelete(partial);
  outputTemporary_[0] = '\0';
}

void ArchiveExtractor::DecodeCurrentEntry() {
  if (packedInput_ == nullptr) {
    Fail(kResultNoMemory);
    return;
  }
  context_.result = &result_;
  context_.unpack = &unpack_;
  context_.input = packedInput_;
  context_.bits = &packedInput_->Bits();
  context_.discardOutput = &discardOutput_;
  context_.outputFile = &outputFile_;
  context_.onProgress = callbacks_.onProgress.function;
  context_.onProgressUser = callbacks_.onProgress.user;
  EntryCoding coding{entry_.version,      entry_.method,  entry_.flags,      entry_.packedSize,
                     entry_.unpackedSize, entry_.dataCrc, entry_.cipherType, entry_.streamHeaderFlag};
  // A first part without data: the entry's data begin in a later volume.
  while (coding.packedSize == 0 && continuation_.entryContinues != 0) {
    if (!OpenNextVolume()) return;
    coding.packedSize = static_cast<std::uint64_t>(unpack_.packedRemaining);
    coding.dataCrc = continuation_.expectedCrc;
  }
  DecodeEntry(context_, decoders_, coding, continuation_);
  if (result_ == kResultOk && continuation_.entryContinues != 0) FinishSplitEntry();
}

void ArchiveExtractor::FinishSplitEntry() {
  // A decoder need not read the last bytes of its stream, which may stand in
  // the next volume. The remaining parts are still opened one by one, so that
  // each must be the continuation of this entry, and the last one's CRC decides.
  while (continuation_.entryContinues != 0) {
    if (!OpenNextVolume()) return;
  }
  if (unpack_.crcRegister != continuation_.expectedCrc) {
    Fail(entry_.cipherType != 0 ? kResultWrongPassword : kResultCrcMismatch);
  }
}

void ArchiveExtractor::FinishFile() {
  if (options_.restoreExactTimes != 0 && entry_.hasExactTimes != 0) {
    platform::FileTime creation{};
    platform::FileTime lastAccess{};
    platform::FileTime lastWrite{};
    platform::LocalFileTimeToFileTime(&entry_.creationTime, &creation);
    platform::LocalFileTimeToFileTime(&entry_.lastAccessTime, &lastAccess);
    platform::LocalFileTimeToFileTime(&entry_.lastWriteTime, &lastWrite);
    FileSetTimes(outputFile_, &creation, &lastAccess, &lastWrite);
  } else {
    FileSetDosTime(outputFile_, static_cast<std::uint16_t>(entry_.dosDateTime >> 16),
                   static_cast<std::uint16_t>(entry_.dosDateTime & 0xFFFFu));
  }
  CloseHandle(outputFile_);
  if (outputTemporary_[0] != '\0') {
    // As when it is written in place, a read-only file is replaced all the same.
    FileResetAttributes(targetPath_);
    if (FileReplaceWith(targetPath_, outputTemporary_) == 0) {
      DeletePartialFile();
      Fail(kResultFileAccess);
      return;
    }
    outputTemporary_[0] = '\0';
  }
  std::uint32_t attributes = entry_.attributes;
  switch (options_.attributeMode) {
    case 0:
      break;
    case 1:
      attributes &= ~platform::kAttributeArchive;
      break;
    case 2:
      attributes |= platform::kAttributeArchive;
      break;
    default:
      return;
  }
  FileSetAttributes(targetPath_, attributes);
}

bool ArchiveExtractor::ProcessFolder(bool selected) {
  discardOutput_ = (!selected || testPass_) ? 1 : 0;
  bool refused = false;
  if (discardOutput_ == 0) {
    if (!TargetStaysInside(targetFolder_, targetPath_)) {
      refused = true;
    } else if (options_.overwriteMode != 1 && options_.overwriteMode != 2) {
      const std::int32_t reply = AskReplace(entry_, targetPath_);
      if (reply == kReplaceSkip) discardOutput_ = 1;
      if (reply == kReplaceCancel) {
        CloseHandle(reader_.archiveFile);
        Fail(kResultCancelled);
        return false;
      }
    }
  }
  if (discardOutput_ != 0) return true;
  // A folder that cannot be made (or may not be, because its path leads
  // through a link) is remembered; the pass goes on to the next check.
  if (refused || !CreateDirectoryPath(targetPath_)) {
    Fail(kResultFileAccess);
  } else {
    FileSetAttributes(targetPath_, entry_.attributes & ~platform::kAttributeDirectory);
  }
  return NotifyFileDone(entry_.name, targetPath_, 0, 0, result_);
}

bool ArchiveExtractor::ProcessFile(bool selected) {
  // A failure remembered from a folder before ends the pass here, before a
  // file is created or a byte decoded.
  if (result_ != kResultOk) {
    CloseHandle(reader_.archiveFile);
    return false;
  }
  const std::uint64_t dataStart = entry_.headerPosition + entry_.groupSize;
  // After a wrong password the file is written again without a second
  // question: the old file it replaces is still there.
  bool writeAgreed = false;
  for (;;) {
    // A wrong password brings the entry back here, to be decoded again from
    // its first packed byte.
    if (FileSeek(reader_.archiveFile, static_cast<std::int64_t>(dataStart), SeekOrigin::Begin) < 0) {
      CloseHandle(reader_.archiveFile);
      Fail(kResultFileAccess);
      return false;
    }
    discardOutput_ = (!selected || testPass_) ? 1 : 0;
    if (discardOutput_ == 0) {
      std::int32_t reply = kReplaceOverwrite;
      if (!TargetStaysInside(targetFolder_, targetPath_)) {
        reply = kReplaceRefused;
      } else if (options_.overwriteMode != 1 && options_.overwriteMode != 2 && !writeAgreed) {
        reply = AskReplace(entry_, targetPath_);
      }
      if (reply == kReplaceRefused) {
        // The target would be written through a link or outside the target
        // folder: the file cannot be created where it belongs.
        CloseHandle(reader_.archiveFile);
        Fail(kResultFileAccess);
        return false;
      }
      if (reply == kReplaceSkip) discardOutput_ = 1;
      if (reply == kReplaceCancel) {
        CloseHandle(reader_.archiveFile);
        Fail(kResultCancelled);
        return false;
      }
    }
    writeAgreed = discardOutput_ == 0;
    bool openedHere = false;
    // Every entry that reaches here begins a file: the parts of a split file
    // are read on by the packed input, never as entries of their own.
    if (discardOutput_ == 0) {
      outputFile_ = CreateOutputFile();
      if (outputFile_ == kInvalidFileHandle) {
        CloseHandle(reader_.archiveFile);
        Fail(kResultFileAccess);
        return false;
      }
      openedHere = true;
    }
    cipherType_ = entry_.cipherType;
    bool keyReady = true;
    if (cipherType_ != 0) {
      keyReady = SetupEntryKey(entry_, retryPassword_) != 0;
      retryPassword_ = false;
    }
    if (!keyReady) {
      // Refused password (or no key): the file that was just created is
      // removed again, an existing one stays untouched.
      if (openedHere) {
        CloseHandle(outputFile_);
        DeletePartialFile();
      }
      return false;
    }
    continuation_.entryContinues = entry_.flags & format::kFileContinuesInNext;
    DecodeCurrentEntry();
    if (result_ == kResultOk) break;
    CloseHandle(outputFile_);
    if (discardOutput_ == 0 && options_.ignoreErrors == 0) DeletePartialFile();
    if (result_ != kResultWrongPassword) break;
    if (std::strcmp(reader_.archivePath, entryArchivePath_) != 0) {
      // The decoding had moved on into a later volume: back to the entry's own.
      CloseHandle(reader_.archiveFile);
      std::memcpy(reader_.archivePath, entryArchivePath_, kPathSize);
      reader_.volumeCounter = entryVolume_;
      reader_.archiveFile = FileOpen(reader_.archivePath, "rb");
      if (reader_.archiveFile == kInvalidFileHandle) {
        result_ = kResultFileAccess;
        return false;
      }
      // The flags are those of the volume reached; the volume chain goes on
      // from this one's again.
      result_ = kResultOk;
      if (!FindMainHeader()) {
        CloseHandle(reader_.archiveFile);
        Fail(kResultNoMainHeader);
        return false;
      }
    }
    result_ = kResultOk;
    retryPassword_ = true;
  }

  if (!NotifyFileDone(entry_.name, targetPath_, entry_.unpackedSize, entry_.packedSize, result_)) return false;
  if (options_.ignoreErrors != 0 && result_ != kResultCancelled && result_ != kResultNoMemory &&
      result_ != kResultDiskFull) {
    result_ = kResultOk;
  }
  if (result_ != kResultOk) return false;
  if (discardOutput_ != 0) return true;
  FinishFile();
  return true;
}

bool ArchiveExtractor::ProcessEntry() {
  const bool selected = IsSelected(entry_, passMasks_, passExcludes_, filter_) != 0;
  // Outside a solid archive an entry that is not wanted is only stepped over
  // (and so are the later parts of such an entry, which carry its name).
  if (!selected && !reader_.solid) return true;
  if (entry_.blockType == format::kTypeFile && (entry_.flags & format::kFileContinuedFromPrevious) != 0) {
    // A split file's later parts are read with its first one; met here, a
    // part has no beginning to continue (or follows one that failed).
    Fail(kResultInvalidData);
    if (options_.ignoreErrors != 0) {
      result_ = kResultOk;
      return true;
    }
    CloseHandle(reader_.archiveFile);
    return false;
  }
  BuildTargetPath(entry_.name, targetFolder_, basePath_, options_.useStoredPaths != 0, targetPath_, kPathSize);
  if (!testPass_ && CompareNoCase(targetPath_, reader_.archivePath) == 0) {
    CloseHandle(reader_.archiveFile);
    Fail(kResultTargetIsArchive);
    return false;
  }
  char startName[kPathSize];
  BoundedCopy(startName, kPathSize, "\\");
  BoundedAppend(startName, kPathSize, entry_.name);
  if (!NotifyFileStart(startName, targetPath_)) {
    CloseHandle(reader_.archiveFile);
    return false;
  }
  std::memcpy(entryArchivePath_, reader_.archivePath, kPathSize);
  entryVolume_ = reader_.volumeCounter;
  if (entry_.blockType == format::kTypeDirectory) return ProcessFolder(selected);
  return ProcessFile(selected);
}

void ArchiveExtractor::ExtractionPass(const NameList* masks, const NameList* excludes, const EntryFilter* filter) {
  passMasks_ = masks;
  passExcludes_ = excludes;
  passFilter_ = filter;
  CloseHandle(reader_.archiveFile);
  CloseHandle(outputFile_);
  CloseHandle(spareFile_);
  reader_.lastCountedName[0] = '\0';
  reader_.volumeCounter = 0;
  reader_.lastVolume = false;
  reader_.continuationAllowed = false;
  retryPassword_ = false;
  continuation_ = EntryContinuation{};

  bool passGoesOn = true;
  while (passGoesOn) {
    if (!OpenArchiveFile()) break;
    if (!FindMainHeader()) {
      Fail(kResultNoMainHeader);
      break;
    }
    reader_.firstEntryPosition = reader_.archiveStart + reader_.mainGroupSize;
    reader_.nextBlockPosition = reader_.firstEntryPosition;
    if (rangeFirst_ > reader_.nextBlockPosition) reader_.nextBlockPosition = rangeFirst_;
    AnnounceVolumeTotal(masks, excludes);
    for (;;) {
      if (reader_.nextBlockPosition >= rangeEnd_) break;
      ReleaseEntryComment(entry_);
      entry_ = EntryRecord{};
      std::memset(entryName_, 0, sizeof(entryName_));
      entry_.name = entryName_;
      if (!ReadEntryHeader(&entry_)) break;
      if (entry_.isEntry == 0) continue;
      if (!ProcessEntry()) {
        passGoesOn = false;
        break;
      }
    }
    if (!passGoesOn) break;
    if (!reader_.multiVolume || result_ != kResultOk || reader_.lastVolume) break;
    reader_.continuationAllowed = true;
    if (!NextVolumeName(true)) break;
    CloseHandle(reader_.archiveFile);
  }
  ReleaseEntryComment(entry_);
  CloseHandle(outputFile_);
  // A replacement the pass did not finish goes; the file it was to replace stays.
  if (outputTemporary_[0] != '\0') DeletePartialFile();
  CloseHandle(reader_.archiveFile);
  CloseHandle(spareFile_);
}

}  // namespace lbx
