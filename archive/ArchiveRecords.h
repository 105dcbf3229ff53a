// The records that pass between the extractor and its callers: the extraction
// options, the archive information that a listing fills, the signature result
// inside it, the entry filter, and the callback table.
//
// The option, information and filter records are byte layouts that callers
// zero and fill; the static_asserts below pin every offset.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/FileSystem.h"

namespace lbx {

// Option kinds of SetOptions.
inline constexpr std::uint32_t kOptionKindCreation = 1;
inline constexpr std::uint32_t kOptionKindExtract = 2;
inline constexpr std::uint32_t kCreationOptionsSize = 1876;

// Extraction options (kind 2). A caller zeroes the record and sets what it needs.
struct ExtractOptions {
  std::uint32_t recordSize;        // must be sizeof(ExtractOptions), 1432
  std::uint32_t ignoreErrors;      // a failing entry (but 28001, 28003, 28004) does not end the pass
  std::uint32_t useStoredPaths;    // keep the stored folders below the target folder
  std::uint8_t reserved12[560];
  char reservedText[272];          // copied into the extractor, not used
  char basePath[272];              // a leading folder removed from stored names
  char targetFolder[272];          // where entries are written
  std::uint32_t attributeMode;     // 0 stored, 1 without archive bit, 2 with it, other: leave
  std::uint32_t neverAskReplace;   // overwrite existing targets without OnReplaceQuery
  std::uint32_t reserved1396;
  std::uint32_t ignoreBrokenSignature;  // 28118 of the signature check does not end the listing
  std::uint32_t restoreExactTimes;      // use the three "PHLB" times instead of the DOS time
  std::uint8_t reserved1408[8];
  std::uint32_t reserved1416;
  std::uint32_t overwriteMode;     // 1 or 2: replace without any query
  std::uint8_t reserved1424[8];
};
static_assert(sizeof(ExtractOptions) == 1432);
static_assert(offsetof(ExtractOptions, ignoreErrors) == 4);
static_assert(offsetof(ExtractOptions, useStoredPaths) == 8);
static_assert(offsetof(ExtractOptions, reservedText) == 572);
static_assert(offsetof(ExtractOptions, basePath) == 844);
static_assert(offsetof(ExtractOptions, targetFolder) == 1116);
static_assert(offsetof(ExtractOptions, attributeMode) == 1388);
static_assert(offsetof(ExtractOptions, neverAskReplace) == 1392);
static_assert(offsetof(ExtractOptions, ignoreBrokenSignature) == 1400);
static_assert(offsetof(ExtractOptions, restoreExactTimes) == 1404);
static_assert(offsetof(ExtractOptions, overwriteMode) == 1420);

// The outcome of a signature check: filled only by a successful one.
struct SignatureInfo {
  std::uint32_t verified;          // 1 after a successful check
  char signerName[272];
  platform::FileTime signedAt;     // UTC
};
static_assert(sizeof(SignatureInfo) == 284);

// The two 64-bit totals of ArchiveInfo and the sizes of EntryFilter stand at
// offsets that are not multiples of 8; the records keep 4-byte packing so that
// their layouts are the same on every build.
#pragma pack(push, 4)

// Filled by ListFiles: the caller provides 388 zeroed bytes, the extractor
// clears and fills the first 384.
struct ArchiveInfo {
  std::uint32_t reserved0;
  std::uint32_t needsVersion2;
  std::uint32_t versionMajor;
  std::uint32_t versionMinor;
  std::uint32_t dictionaryKiB;
  std::uint32_t commentFlags;      // bit 0 archive comment, bit 1 a listed file has one
  std::uint32_t auxValue;
  std::uint32_t cipherKind;        // 2 AES-128, 4 AES-256 (last listed encrypted file), else 0
  std::uint32_t solid;
  std::uint32_t creatorByte;       // of the last listed file; 3 when none was listed
  std::uint32_t fileCount;         // listed files, folders not counted
  std::uint64_t packedTotal;
  std::uint64_t unpackedTotal;
  std::uint32_t ratioPercent;
  SignatureInfo signature;
  std::uint32_t encryptedDirectory;
  std::uint32_t multiVolume;
  std::uint8_t reserved356[28];
  std::uint32_t reserved384;       // not touched by the extractor
};

// Selection by attributes, dates and sizes (all tests named in filterTests must hold).
struct EntryFilter {
  std::uint32_t filterTests;       // kFilter... bits
  std::uint32_t wantArchive;       // each want field: exactly 1 requires the attribute
  std::uint32_t wantReadOnly;
  std::uint32_t wantSystem;
  std::uint32_t wantHidden;
  std::uint32_t wantCompressed;
  std::uint32_t wantEncrypted;
  std::uint32_t wantOffline;
  std::uint32_t wantReparsePoint;
  std::uint32_t wantSparse;
  std::uint32_t wantTemporary;
  std::uint32_t newerThan;         // MS-DOS date and time
  std::uint32_t olderThan;
  std::uint64_t largerThan;        // bytes
  std::uint64_t smallerThan;
};

#pragma pack(pop)

static_assert(sizeof(ArchiveInfo) == 388);
static_assert(offsetof(ArchiveInfo, fileCount) == 40);
static_assert(offsetof(ArchiveInfo, packedTotal) == 44);
static_assert(offsetof(ArchiveInfo, unpackedTotal) == 52);
static_assert(offsetof(ArchiveInfo, ratioPercent) == 60);
static_assert(offsetof(ArchiveInfo, signature) == 64);
static_assert(offsetof(ArchiveInfo, encryptedDirectory) == 348);
static_assert(offsetof(ArchiveInfo, multiVolume) == 352);
static_assert(offsetof(ArchiveInfo, reserved384) == 384);
static_assert(sizeof(EntryFilter) == 68);
static_assert(offsetof(EntryFilter, newerThan) == 44);
static_assert(offsetof(EntryFilter, largerThan) == 52);
static_assert(offsetof(EntryFilter, smallerThan) == 60);

inline constexpr std::uint32_t kFilterAttributes = 0x01;
inline constexpr std::uint32_t kFilterOlderThan = 0x02;
inline constexpr std::uint32_t kFilterNewerThan = 0x04;
inline constexpr std::uint32_t kFilterDateBetween = 0x08;
inline constexpr std::uint32_t kFilterSmallerThan = 0x10;
inline constexpr std::uint32_t kFilterLargerThan = 0x20;
inline constexpr std::uint32_t kFilterSizeBetween = 0x40;

// Modes of OnTotalSize.
inline constexpr std::uint8_t kTotalExtract = 2;
inline constexpr std::uint8_t kTotalSignatureCheck = 6;
inline constexpr std::uint8_t kTotalExtractMultiVolume = 7;
inline constexpr std::uint8_t kTotalTest = 11;
inline constexpr std::uint8_t kTotalTestMultiVolume = 13;

// Replies of OnReplaceQuery.
inline constexpr std::int32_t kReplaceOverwrite = 0;
inline constexpr std::int32_t kReplaceSkip = 1;
inline constexpr std::int32_t kReplaceCancel = 2;
inline constexpr std::int32_t kReplaceKeepExistingName = 3;

// Operation codes of a pass (OnFileDone).
inline constexpr std::uint32_t kOperationExtract = 5;
inline constexpr std::uint32_t kOperationTest = 6;

// The callbacks. Each receives its pair's user value first and returns a
// 32-bit integer. A null function means that the callback is not installed.
using TotalSizeCallback = std::int32_t (*)(std::uint32_t user, std::uint32_t totalLow, std::uint32_t totalHigh,
                                           std::uint8_t mode);
using FileStartCallback = std::int32_t (*)(std::uint32_t user, const char* entryName, const char* targetPath);
// previous: the password tried before (empty at first); reply: 272 bytes for the answer.
using PasswordCallback = std::int32_t (*)(std::uint32_t user, const char* previous, char* reply,
                                          const char* fileName);
using ProgressCallback = std::int32_t (*)(std::uint32_t user, std::uint32_t percent, std::uint32_t chunkBytes);
using ReplaceQueryCallback = std::int32_t (*)(std::uint32_t user, const platform::FindData* existing,
                                              const platform::FindData* entry);
// path: 272 bytes, the full path expected in, a folder to look in out.
using NextVolumeCallback = std::int32_t (*)(std::uint32_t user, char* path, std::uint32_t zero,
                                            std::uint32_t disk, std::uint32_t diskAgain);
using FileDoneCallback = std::int32_t (*)(std::uint32_t user, const char* entryName, const char* targetPath,
                                          std::uint32_t operation, std::uint32_t unpackedLow,
                                          std::uint32_t unpackedHigh, std::uint32_t packedLow,
                                          std::uint32_t packedHigh, std::uint32_t result);
using ReservedCallback = std::int32_t (*)(std::uint32_t user);

template <typename Function>
struct CallbackPair {
  Function function;
  std::uint32_t user;
};

// Twelve pairs in a fixed order (96 bytes where pointers are 32-bit).
struct ExtractCallbacks {
  CallbackPair<TotalSizeCallback> onTotalSize;        // 0
  CallbackPair<ReservedCallback> reserved1;           // 1
  CallbackPair<FileStartCallback> onFileStart;        // 2
  CallbackPair<ReservedCallback> reserved3;           // 3
  CallbackPair<PasswordCallback> onFilePassword;      // 4
  CallbackPair<PasswordCallback> onArchivePassword;   // 5
  CallbackPair<ProgressCallback> onProgress;          // 6
  CallbackPair<ReplaceQueryCallback> onReplaceQuery;  // 7
  CallbackPair<NextVolumeCallback> onNextVolume;      // 8
  CallbackPair<FileDoneCallback> onFileDone;          // 9
  CallbackPair<ReservedCallback> reserved10;          // 10
  CallbackPair<ReservedCallback> reserved11;          // 11
};
static_assert(sizeof(ExtractCallbacks) == 12 * sizeof(CallbackPair<ReservedCallback>));
static_assert(sizeof(void*) != 4 || sizeof(ExtractCallbacks) == 96);

}  // namespace lbx
