// The one way into an LBX archive: ArchiveExtractor opens an archive, takes
// options and callbacks, lists, tests and extracts its entries, and reports
// every failure as a ResultCode that stays until Close.
//
// Calling order: SetCallbacks; Open; SetCallbacks again; masks from
// NewNameList/AddName; SetOptions; a pass (ListFiles, ExtractFiles or
// TestFiles); GetResult; FreeNameList; Close. Every pass opens the archive
// file anew and closes it again; between Open and a pass it is closed.
//
// Three classes share one order of virtual operations (destructor, Reset,
// Open, Close, SetOptions, ListFiles, ExtractFiles, TestFiles): the base
// handles options and buffers and refuses the passes with 28066; the
// extractor reads.
#pragma once

#include <cstdint>

#include "archive/ArchiveRecords.h"
#include "archive/EntryRecord.h"
#include "archive/Masks.h"
#include "archive/NameList.h"
#include "archive/ReaderState.h"
#include "codecs/DecodeContext.h"
#include "codecs/Dispatch.h"
#include "codecs/UnpackRecord.h"
#include "platform/FileSystem.h"
#include "startup/PathHelpers.h"
#include "startup/ResultCode.h"

namespace lbx {

class PackedInput;
class SignatureCheck;

class ArchiveHandler {
 public:
  ArchiveHandler();
  ArchiveHandler(const ArchiveHandler&) = delete;
  ArchiveHandler& operator=(const ArchiveHandler&) = delete;
  virtual ~ArchiveHandler();

  // Clears all records, the callbacks included, and marks the files closed.
  virtual void Reset();
  // Prepares the filter and the header buffer: 0 or 28003.
  virtual ResultCode Open(const char* path);
  // Releases the buffers and clears every record but the callbacks.
  virtual void Close();
  // Kind 2: an ExtractOptions record (recordSize 1432, else 28008); kind 1: a
  // creation-options record (1876 bytes); kind 0 or a null record: nothing;
  // any other kind: 28008.
  virtual void SetOptions(std::uint32_t kind, const void* record);
  virtual void ListFiles(const NameList* masks, const NameList* excludes, const EntryFilter* filter, NameList* list,
                         ArchiveInfo* info);
  virtual void ExtractFiles(const NameList* masks, const NameList* excludes, const EntryFilter* filter);
  virtual void TestFiles();

  // Copies the callback table; null changes nothing. Kept through Close.
  void SetCallbacks(const ExtractCallbacks* callbacks);
  ResultCode GetResult() const { return result_; }

  // Kind 0 holds masks, kind 1 receives listed entries; failures are stored.
  NameList* NewNameList(std::uint32_t kind);
  ResultCode AddName(NameList* list, const char* text);
  void FreeNameList(NameList* list);

 protected:
  // Keeps the first failure.
  void Fail(ResultCode code) {
    if (result_ == kResultOk) result_ = code;
  }
  // Clears the records that Close clears, leaving the callbacks.
  void ClearRecords();
  void CloseHandle(platform::FileHandle& file);

  ResultCode result_ = kResultOk;
  ReaderState reader_{};
  std::uint8_t* headerBuffer_ = nullptr;
  std::uint8_t creationOptions_[kCreationOptionsSize] = {};
  ExtractOptions options_{};
  char targetFolder_[kPathSize] = {};
  char basePath_[kPathSize] = {};
  char spareText_[kPathSize] = {};
  UnpackRecord unpack_{};
  ExtractCallbacks callbacks_{};
  FilterArea filterArea_{};
  const FilterArea* filter_ = nullptr;  // &filterArea_ while a filter is installed
  platform::FileHandle outputFile_ = platform::kInvalidFileHandle;
  platform::FileHandle spareFile_ = platform::kInvalidFileHandle;
  SignatureInfo signature_{};
};

class ArchiveReader : public ArchiveHandler {
 public:
  ~ArchiveReader() override;
};

class ArchiveExtractor final : public ArchiveReader {
 public:
  ArchiveExtractor();
  ~ArchiveExtractor() override;

  void Reset() override;
  ResultCode Open(const char* path) override;
  void Close() override;
  void SetOptions(std::uint32_t kind, const void* record) override;
  // The listing pass; fills info (when given) from the listed files and the
  // archive flags. The single mask "/" lists nothing and only checks the signature.
  void ListFiles(const NameList* masks, const NameList* excludes, const EntryFilter* filter, NameList* list,
                 ArchiveInfo* info) override;
  void ExtractFiles(const NameList* masks, const NameList* excludes, const EntryFilter* filter) override;
  // Decodes every entry without writing anything.
  void TestFiles() override;

  // The archive comment read by Open (null when there is none).
  const char* ArchiveComment() const { return reader_.archiveComment; }
  std::uint32_t ArchiveCommentLength() const { return reader_.archiveCommentLength; }

  // Keeps the following extraction and test passes of a single-file archive
  // to the entries whose headers lie from first up to (not including) end, as
  // the listing gives their positions: what lets several extractors share
  // out the solid runs of one archive. Close lifts it.
  void SetEntryRange(std::uint64_t first, std::uint64_t end) {
    rangeFirst_ = first;
    rangeEnd_ = end;
  }

 private:
  friend class PackedInput;

  // AskReplace's answer when the name the file system reported would lead
  // outside the target folder.
  static constexpr std::int32_t kReplaceRefused = -1;

  // Header reading (HeaderReader.cpp).
  int FindMainHeader();
  int ReadBlock(std::uint32_t* storedSize);
  int DecryptHeaderBlock(std::uint32_t length, bool askAgain);
  // position: kNoPosition reads at the current file position. entry: null
  // stores into the archive comment.
  std::uint32_t ReadCommentBlock(std::uint64_t position, EntryRecord* entry);
  int ReadEntryHeader(EntryRecord* entry);
  void FillFileEntry(EntryRecord* entry, std::uint16_t flags);
  void FillFolderEntry(EntryRecord* entry, std::uint16_t flags);
  int ReadChain(EntryRecord* entry, std::uint16_t lastFlags, std::uint64_t* advance);
  // Moves nextBlockPosition on by advance: 1, or 0 with 28080 when it would pass 2^64.
  int AdvanceTo(std::uint64_t advance);
  // Called where the block sequence ends: 28080 when the next block was due
  // beyond the end of the file.
  void SequenceEndsBeyondFile();
  int OpenArchiveFile();

  // Volumes (Volumes.cpp).
  int NextVolumeName(bool ask);
  // Switches to the next volume's part of the entry being decoded: 1, or 0
  // with the result set. Only a multi-volume archive that is not at its last
  // volume goes on, and only with a continuation header of the same entry
  // first in the next volume; anything else is damage (28080).
  int OpenNextVolume();
  void AnnounceVolumeTotal(const NameList* masks, const NameList* excludes);

  // Packed input (PackedInput.cpp).
  int SetupEntryKey(const EntryRecord& entry, bool askAgain);
  bool CreatePackedInput();
  void DestroyPackedInput();

  // Passes (ListingPass.cpp, ExtractionPass.cpp, ReplaceQuery.cpp, ArchiveInfoFill.cpp).
  bool PassMayStart();
  void ListingPass(const NameList* masks, const NameList* excludes, NameList* list);
  void ListVolumeEntries(const NameList* masks, const NameList* excludes, NameList* list, char* previousName,
                         bool* previousListed);
  void ExtractionPass(const NameList* masks, const NameList* excludes, const EntryFilter* filter);
  // false ends the pass.
  bool ProcessEntry();
  bool ProcessFolder(bool selected);
  bool ProcessFile(bool selected);
  std::int32_t AskReplace(const EntryRecord& entry, char* target);
  bool NotifyFileStart(const char* entryName, const char* target);
  bool NotifyFileDone(const char* entryName, const char* target, std::uint64_t unpackedSize,
                      std::uint64_t packedSize, ResultCode result);
  void DecodeCurrentEntry();
  platform::FileHandle CreateOutputFile();
  // Walks the rest of a split entry whose decoder was done before its last
  // part, and checks the content against that part's CRC.
  void FinishSplitEntry();
  void DeletePartialFile();
  void FinishFile();
  void FillArchiveInfo(const NameList* list, ArchiveInfo* info) const;

  // Pass state.
  std::uint32_t operation_ = 0;
  bool testPass_ = false;
  std::int32_t discardOutput_ = 0;
  const NameList* passMasks_ = nullptr;
  const NameList* passExcludes_ = nullptr;
  const EntryFilter* passFilter_ = nullptr;
  char entryArchivePath_[kPathSize] = {};
  std::uint32_t entryVolume_ = 0;
  bool retryPassword_ = false;
  std::uint32_t cipherType_ = 0;
  EntryRecord entry_{};
  char entryName_[kPathSize] = {};
  char targetPath_[kPathSize] = {};
  // Where the output file is written while it is to replace an existing file
  // (empty when it is written under its own name).
  char outputTemporary_[kPathSize] = {};
  EntryContinuation continuation_{};
  std::uint64_t rangeFirst_ = 0;
  std::uint64_t rangeEnd_ = ~std::uint64_t{0};

  // Owned objects.
  PackedInput* packedInput_ = nullptr;
  DecoderSlots decoders_{};
  SignatureCheck* signatureCheck_ = nullptr;
  // The digest of the last signature check; a block whose selector names no
  // digest is checked with it. Kept through Close, as it belongs to the
  // extractor rather than to one opening.
  std::uint32_t signatureDigest_ = 2;  // MD5 before any check
  DecodeContext context_{};
};

// The program's one extractor, used from the user-interface thread only.
extern ArchiveExtractor gArchiveExtractor;

}  // namespace lbx
