// The extractor's operations around the passes: opening an archive (finding
// its main header and first entry), closing it, options, and the set-up and
// tear-down of each pass.
#include "archive/ArchiveExtractor.h"

#include <cstring>
#include <new>

#include "archive/BlockFormat.h"
#include "archive/PackedInput.h"
#include "archive/SignatureCheck.h"
#include "startup/BoundedText.h"
#include "startup/FileHelpers.h"

namespace lbx {

ArchiveExtractor::ArchiveExtractor() = default;

// Frees only what this class owns. The base destructor runs afterwards and closes the file
// handles, frees the header buffer and wipes the passwords.
ArchiveExtractor::~ArchiveExtractor() {
  ReleaseEntryComment(entry_);
  DestroyDecoders(decoders_);
  ReleaseStoredCopyBuffer(decoders_);
  DestroyPackedInput();
  delete signatureCheck_;
}

// The base call comes first and clears the records, the stored result and the callbacks. Setting
// signatureCheck_ to null matters, because Open takes a non-null pointer as a sign that the
// extractor is still open.
void ArchiveExtractor::Reset() {
  ArchiveHandler::Reset();
  ReleaseEntryComment(entry_);
  DestroyDecoders(decoders_);
  ReleaseStoredCopyBuffer(decoders_);
  DestroyPackedInput();
  delete signatureCheck_;
  signatureCheck_ = nullptr;
}

// Reads just enough to know where the first entry lies, and closes the archive file again on the
// way out. A missing file is no failure here: the result stays kResultOk and archiveMissing alone
// records it.
ResultCode ArchiveExtractor::Open(const char* path) {
  // Opening again without Close starts from the closed state.
  if (headerBuffer_ != nullptr || signatureCheck_ != nullptr) Close();
  // The check object is given addresses of this extractor's own members, so it must not outlive
  // the extractor. The nothrow form turns a lack of memory into a stored result.
  signatureCheck_ = new (std::nothrow)
      SignatureCheck(SignatureLinks{&result_, &reader_, &unpack_, &callbacks_, &signature_, &signatureDigest_});
  if (signatureCheck_ == nullptr) {
    Fail(kResultNoMemory);
    return result_;
  }
  // The base returns the stored result, so a failure recorded before this call also ends the
  // opening here.
  if (ArchiveHandler::Open(path) != kResultOk) return result_;

  BoundedCopy(reader_.archivePath, kPathSize, path != nullptr ? path : "");
  if (!IsExistingFile(reader_.archivePath)) {
    reader_.archiveMissing = true;
    return result_;
  }
  if (!OpenArchiveFile()) return result_;
  if (!FindMainHeader()) {
    CloseHandle(reader_.archiveFile);
    Fail(kResultNoMainHeader);
    return result_;
  }
  // A failed archive comment (in an encrypted directory: a refused password)
  // ends the opening; reading on would ask the user again after the refusal.
  if (result_ != kResultOk) {
    CloseHandle(reader_.archiveFile);
    return result_;
  }
  reader_.nextBlockPosition = reader_.archiveStart + reader_.mainGroupSize;
  reader_.continuationAllowed = true;
  char name[kPathSize];
  EntryRecord entry{};
  bool found = false;
  // Blocks of other types are passed over until a file or a folder turns up. The record is cleared
  // on each round, so its name pointer must be set again, and its comment is released at once
  // because only the position and the flags are used.
  for (;;) {
    entry = EntryRecord{};
    entry.name = name;
    if (!ReadEntryHeader(&entry)) break;
    ReleaseEntryComment(entry);
    if (entry.blockType == format::kTypeFile || entry.blockType == format::kTypeDirectory) {
      found = true;
      break;
    }
  }
  if (found) {
    reader_.firstEntryPosition = entry.headerPosition;
    const std::uint32_t n = blocks::DictionaryIndex(static_cast<std::uint16_t>(entry.flags));
    // Each step of n doubles the default size, so n = 3 gives eight times the default. Values
    // above 10 fall back to the default.
    reader_.infoDictionaryKiB = n <= 10 ? kDefaultDictionaryKiB << n : kDefaultDictionaryKiB;
  } else {
    reader_.firstEntryPosition = reader_.archiveStart + reader_.mainGroupSize;
  }
  reader_.continuationAllowed = false;
  CloseHandle(reader_.archiveFile);
  return result_;
}

// Also sets the result back to kResultOk through the base, so GetResult has to be read before this
// call.
void ArchiveExtractor::Close() {
  ReleaseEntryComment(entry_);
  DestroyDecoders(decoders_);
  DestroyPackedInput();
  ArchiveHandler::Close();
  ReleaseStoredCopyBuffer(decoders_);
  delete signatureCheck_;
  signatureCheck_ = nullptr;
  operation_ = 0;
  testPass_ = false;
  discardOutput_ = 0;
  passMasks_ = nullptr;
  passExcludes_ = nullptr;
  passFilter_ = nullptr;
  retryPassword_ = false;
  cipherType_ = 0;
  continuation_ = EntryContinuation{};
  rangeFirst_ = 0;
  rangeEnd_ = ~std::uint64_t{0};
}

void ArchiveExtractor::SetOptions(std::uint32_t kind, const void* record) { ArchiveHandler::SetOptions(kind, record); }

void ArchiveExtractor::ListFiles(const NameList* masks, const NameList* excludes, const EntryFilter* filter,
                                 NameList* list, ArchiveInfo* info) {
  PrepareFilterArea(&filterArea_, filter);
  filter_ = filter != nullptr ? &filterArea_ : nullptr;
  if (PassMayStart()) ListingPass(masks, excludes, list);
  // Runs even when the pass could not start. The totals cover the whole list, including entries it
  // held before this call.
  if (info != nullptr) FillArchiveInfo(list, info);
}

void ArchiveExtractor::ExtractFiles(const NameList* masks, const NameList* excludes, const EntryFilter* filter) {
  PrepareFilterArea(&filterArea_, filter);
  filter_ = filter != nullptr ? &filterArea_ : nullptr;
  DestroyDecoders(decoders_);
  // The packed input exists for one pass only: it is made here and destroyed below, also when
  // PassMayStart refuses.
  if (!CreatePackedInput()) {
    Fail(kResultNoMemory);
    return;
  }
  operation_ = kOperationExtract;
  testPass_ = false;
  if (PassMayStart()) ExtractionPass(masks, excludes, filter);
  DestroyDecoders(decoders_);
  DestroyPackedInput();
}

void ArchiveExtractor::TestFiles() {
  options_.overwriteMode = 0;
  DestroyDecoders(decoders_);
  if (!CreatePackedInput()) {
    Fail(kResultNoMemory);
    return;
  }
  NameList* masks = NewNameList(kNameListMasks);
  // No Fail is needed when this condition is false, since NewNameList and AddName have already
  // stored the reason.
  if (masks != nullptr && AddName(masks, "*.*") == kResultOk) {
    operation_ = kOperationTest;
    testPass_ = true;
    discardOutput_ = 1;
    // The installed filter stays; the pass itself is given none.
    if (PassMayStart()) ExtractionPass(masks, nullptr, nullptr);
    testPass_ = false;
  }
  FreeNameList(masks);
  DestroyDecoders(decoders_);
  DestroyPackedInput();
}

}  // namespace lbx
