// The base of the extractor classes: records, options, callbacks, name lists
// and the header buffer. It cannot read an archive; its passes only report
// that (28066).
#include <cstring>
#include <new>

#include "archive/ArchiveExtractor.h"
#include "crypto/SecureWipe.h"
#include "startup/FileHelpers.h"

namespace lbx {

ArchiveHandler::ArchiveHandler() {
  reader_.archiveFile = platform::kInvalidFileHandle;
  reader_.infoDictionaryKiB = kDefaultDictionaryKiB;
}

// Owned buffers are released here as well as in Close, so that an extractor
// that goes out of scope without Close leaves nothing behind.
ArchiveHandler::~ArchiveHandler() {
  CloseHandle(reader_.archiveFile);
  CloseHandle(outputFile_);
  CloseHandle(spareFile_);
  delete[] reader_.archiveComment;
  delete[] headerBuffer_;
  SecureWipe(reader_.dirPassword, sizeof(reader_.dirPassword));
  SecureWipe(reader_.dirPasswordQuery, sizeof(reader_.dirPasswordQuery));
  SecureWipe(reader_.filePassword, sizeof(reader_.filePassword));
  SecureWipe(reader_.filePasswordQuery, sizeof(reader_.filePasswordQuery));
}

ArchiveReader::~ArchiveReader() = default;

void ArchiveHandler::CloseHandle(platform::FileHandle& file) {
  if (file != platform::kInvalidFileHandle) FileClose(file);
  file = platform::kInvalidFileHandle;
}

void ArchiveHandler::ClearRecords() {
  CloseHandle(reader_.archiveFile);
  CloseHandle(outputFile_);
  CloseHandle(spareFile_);
  delete[] reader_.archiveComment;
  // The passwords are secrets: wiped, not just forgotten.
  SecureWipe(&reader_, sizeof(reader_));
  reader_ = ReaderState{};
  reader_.archiveFile = platform::kInvalidFileHandle;
  reader_.infoDictionaryKiB = kDefaultDictionaryKiB;
  result_ = kResultOk;
  std::memset(creationOptions_, 0, sizeof(creationOptions_));
  options_ = ExtractOptions{};
  std::memset(targetFolder_, 0, sizeof(targetFolder_));
  std::memset(basePath_, 0, sizeof(basePath_));
  std::memset(spareText_, 0, sizeof(spareText_));
  unpack_ = UnpackRecord{};
  PrepareFilterArea(&filterArea_, nullptr);
  filter_ = nullptr;
  signature_ = SignatureInfo{};
}

void ArchiveHandler::Reset() {
  ClearRecords();
  delete[] headerBuffer_;
  headerBuffer_ = nullptr;
  callbacks_ = ExtractCallbacks{};
}

ResultCode ArchiveHandler::Open(const char* /*path*/) {
  PrepareFilterArea(&filterArea_, nullptr);
  filter_ = nullptr;
  if (headerBuffer_ == nullptr) {
    headerBuffer_ = new (std::nothrow) std::uint8_t[kHeaderBufferSize];
    if (headerBuffer_ == nullptr) Fail(kResultNoMemory);
  }
  return result_;
}

void ArchiveHandler::Close() {
  ClearRecords();
  delete[] headerBuffer_;
  headerBuffer_ = nullptr;
}

void ArchiveHandler::SetOptions(std::uint32_t kind, const void* record) {
  if (record == nullptr || kind == 0) return;
  if (kind == kOptionKindExtract) {
    std::uint32_t size;
    std::memcpy(&size, record, sizeof(size));
    if (size != sizeof(ExtractOptions)) {
      Fail(kResultInvalidArgument);
    } else {
      std::memcpy(&options_, record, sizeof(ExtractOptions));
      // Trusted to be terminated from here on, whatever the caller stored.
      options_.targetFolder[kPathSize - 1] = '\0';
      options_.basePath[kPathSize - 1] = '\0';
      options_.reservedText[kPathSize - 1] = '\0';
      AddTrailingBackslash(options_.targetFolder);
    }
  } else if (kind == kOptionKindCreation) {
    // Creation options are accepted by their size and kept; nothing in this
    // system creates archives through the extractor, and the table a record
    // may point to is not followed.
    std::uint32_t size;
    std::memcpy(&size, record, sizeof(size));
    if (size != kCreationOptionsSize) {
      Fail(kResultInvalidArgument);
    } else {
      std::memcpy(creationOptions_, record, kCreationOptionsSize);
    }
  } else {
    Fail(kResultInvalidArgument);
  }
  if (result_ != kResultOk) return;
  if (kind == kOptionKindExtract) {
    std::memcpy(targetFolder_, options_.targetFolder, kPathSize);
    std::memcpy(basePath_, options_.basePath, kPathSize);
    std::memcpy(spareText_, options_.reservedText, kPathSize);
  }
}

void ArchiveHandler::ListFiles(const NameList*, const NameList*, const EntryFilter*, NameList*, ArchiveInfo*) {
  Fail(kResultNotSupported);
}

void ArchiveHandler::ExtractFiles(const NameList*, const NameList*, const EntryFilter*) {
  Fail(kResultNotSupported);
}

void ArchiveHandler::TestFiles() { Fail(kResultNotSupported); }

void ArchiveHandler::SetCallbacks(const ExtractCallbacks* callbacks) {
  if (callbacks != nullptr) callbacks_ = *callbacks;
}

NameList* ArchiveHandler::NewNameList(std::uint32_t kind) {
  ResultCode failure = kResultOk;
  NameList* list = CreateNameList(kind, &failure);
  if (list == nullptr) Fail(failure);
  return list;
}

ResultCode ArchiveHandler::AddName(NameList* list, const char* text) {
  ResultCode code = AppendName(list, text);
  if (code != kResultOk) Fail(code);
  return code;
}

void ArchiveHandler::FreeNameList(NameList* list) { DestroyNameList(list); }

}  // namespace lbx
