// lbx a: scans the named files and folders and writes them stored or packed,
// with their attributes, DOS time and exact times, into a new archive or set of
// volumes; with -p enciphered (and with -mhe the directory as well).
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "crypto/SignatureRootKey.h"
#include "packer/ArchiveSigner.h"
#include "packer/ArchiveWriter.h"
#include "packer/EntryData.h"
#include "packer/PackedSpool.h"
#include "packer/SourceScan.h"
#include "packer/VolumeNaming.h"
#include "packer/lz/LzFilePacker.h"
#include "packer/ppm/PpmFilePacker.h"
#include "platform/Terminal.h"
#include "platform/Text.h"
#include "startup/BoundedText.h"
#include "startup/FileHelpers.h"
#include "startup/PathHelpers.h"
#include "tools/ArchiveEncryption.h"
#include "tools/Commands.h"
#include "tools/ToolOutput.h"

namespace lbx {

namespace {

// A reader keeps the first 270 bytes of a name; a longer one would come out
// under another name.
constexpr std::size_t kLongestStoredName = 270;

bool SameFile(const std::string& a, const std::string& b) { return CompareNoCase(a.c_str(), b.c_str()) == 0; }

// Whether fullPath is one of the files of the archive being written.
bool IsArchiveFile(const std::string& fullPath, const std::string& archive, bool volumes) {
  if (SameFile(fullPath, archive)) return true;
  if (!volumes) return false;
  const std::size_t dot = fullPath.rfind('.');
  if (dot == std::string::npos || fullPath.size() - dot < 4 || fullPath.size() - dot > 10) return false;
  for (std::size_t i = dot + 1; i < fullPath.size(); ++i) {
    if (fullPath[i] < '0' || fullPath[i] > '9') return false;
  }
  return SameFile(fullPath, VolumePath(archive, static_cast<std::uint32_t>(std::stoul(fullPath.substr(dot + 1)))));
}

// The comment file: UTF-16LE when it begins with its byte-order mark, else a
// text of the platform (UTF-8 on Linux), stored in the ANSI code page.
ResultCode ReadComment(const std::string& path, CommentText* comment) {
  FileDataSource source;
  if (source.Open(path) != kResultOk) return kResultFileAccess;
  std::string bytes;
  std::uint8_t buffer[4096];
  for (;;) {
    const std::int64_t n = source.Read(buffer, sizeof buffer);
    if (n < 0) return kResultFileAccess;
    if (n == 0) break;
    bytes.append(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(n));
    if (bytes.size() > 65536) break;  // far beyond what a comment may hold
  }
  if (bytes.size() >= 2 && static_cast<std::uint8_t>(bytes[0]) == 0xFF && static_cast<std::uint8_t>(bytes[1]) == 0xFE) {
    comment->encoding = CommentEncoding::Utf16;
    comment->bytes.assign(bytes.begin() + 2, bytes.end() - static_cast<std::ptrdiff_t>(bytes.size() % 2));
    return kResultOk;
  }
  if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) bytes.erase(0, 3);
  bytes.erase(std::strlen(bytes.c_str()));  // a text ends at its first zero byte
  std::vector<char> ansi(bytes.size() + 1);
  const std::uint32_t length =
      platform::NativeToAnsi(bytes.c_str(), ansi.data(), static_cast<std::uint32_t>(ansi.size()));
  *comment = CommentText::Ansi(std::string(ansi.data(), length));
  return kResultOk;
}

}  // namespace

std::uint32_t RunCreate(const CommandLine& line, const WrittenArchiveCheck& check) {
  if (line.method > 4 && line.method != 6) {
    return UsageFailure("this build has no encoder for method " + std::to_string(line.method) + " (-m" +
                        std::to_string(line.method) +
                        "); -m0 stores files, -m1 to -m4 pack them with LZ, -m6 with PPM");
  }
  const std::string archive = FullPath(line.archive);
  if (IsDirectory(archive.c_str())) return UsageFailure(line.archive + " is a folder");
  if (IsExistingFile(archive.c_str()) && !line.yes) {
    return UsageFailure(line.archive + " exists; -y replaces it");
  }

  ArchiveWriterOptions options;
  options.temporaryFiles = true;
  options.stopRequested = platform::InterruptRequested;
  options.solid = line.solid;
  options.volumeSize = line.volumeSize;
  options.leadingBytes = line.leadingBytes;
  if (!line.commentFile.empty()) {
    CommentText comment;
    if (ReadComment(line.commentFile, &comment) != kResultOk) {
      PrintError("lbx: cannot read " + line.commentFile + "\n");
      return ReportResult(kResultFileAccess, line.archive);
    }
    if (comment.bytes.size() > format::kMaxCommentBlockSize - format::kCommentHeaderSize) {
      return UsageFailure("the comment in " + line.commentFile + " is longer than " +
                          std::to_string(format::kMaxCommentBlockSize - format::kCommentHeaderSize) + " bytes");
    }
    options.comment = comment;
  }

  SourceScanResult scan;
  const bool volumes = line.volumeSize != 0;
  const ResultCode scanned = ScanSources(
      line.names, [&](const std::string& full) { return IsArchiveFile(full, archive, volumes); }, &scan);
  for (const std::string& link : scan.skippedLinks) PrintError("lbx: not following the link " + link + "\n");
  if (scanned != kResultOk) {
    PrintError("lbx: cannot read " + scan.failedPath + "\n");
    return ReportResult(scanned, line.archive);
  }
  for (const SourceItem& item : scan.items) {
    if (item.storedName.size() > kLongestStoredName) {
      PrintError("lbx: the name " + item.storedName + " is longer than " + std::to_string(kLongestStoredName) +
                 " characters\n");
      return ReportResult(kResultInvalidArgument, line.archive);
    }
  }

  EncryptionStage encryption;
  const std::string passwordProblem = SetUpEncryption(line, &encryption);
  if (!passwordProblem.empty()) return UsageFailure(passwordProblem);
  if (encryption.EncryptsEntries()) options.stage = &encryption;

  ArchiveSigner signer;
  if (!line.signKey.empty()) {
    const std::string problem = signer.Load(line.signKey, line.certificateFile, SignatureRootKey());
    if (!problem.empty()) {
      PrintError("lbx: " + problem + "\n");
      return kExitUsage;
    }
    signer.SetDigest(line.digest == "md5"      ? SignatureDigest::Md5
                     : line.digest == "sha256" ? SignatureDigest::Sha256
                                               : SignatureDigest::Sha512);
    options.signer = &signer;
  }

  // Methods 1 to 4 and 6: one encoder for all files, so that a solid run
  // shares its window or its model.
  std::unique_ptr<LzFilePacker> lz;
  std::unique_ptr<PpmFilePacker> ppm;
  if (line.method != 0) {
    std::uint64_t total = 0;
    std::uint64_t largest = 0;
    for (const SourceItem& item : scan.items) {
      total += item.size;
      largest = std::max(largest, item.size);
    }
    if (line.method == 6) {
      ppm = std::make_unique<PpmFilePacker>(static_cast<std::uint32_t>(line.level), total, line.solid);
    } else {
      lz = std::make_unique<LzFilePacker>(static_cast<std::uint32_t>(line.method),
                                          static_cast<std::uint32_t>(line.level), line.dictionarySize, total,
                                          largest, line.solid);
    }
  }

  // From here on Ctrl+C or a request to terminate stops the run like a
  // failure: the archive is written under temporary names, which then go, and
  // a file the new archive was to replace stays as it was.
  platform::CatchInterrupt();
  ArchiveWriter writer;
  PackedSpool spool(archive);  // packed bytes beyond its memory go to a file beside the archive
  ResultCode result = writer.Create(archive, options);
  for (std::size_t i = 0; result == kResultOk && i < scan.items.size(); ++i) {
    const SourceItem& item = scan.items[i];
    // (An encoder packs a whole file before the writer asks again.)
    if (platform::InterruptRequested()) {
      result = kResultCancelled;
      break;
    }
    PrintOut("Adding " + item.storedName + (item.isFolder ? "\\" : "") + "\n");
    if (item.isFolder) {
      FolderEntry folder;
      folder.header.name = item.storedName;
      folder.header.attributes = item.attributes;
      result = writer.AddFolder(folder);
      continue;
    }
    FileDataSource source;
    FileEntry entry;
    entry.header.name = item.storedName;
    entry.header.attributes = item.attributes;
    entry.header.dosDateTime = item.dosDateTime;
    entry.chained.push_back(ExactTimesBlock(item.creationTime, item.lastAccessTime, item.lastWriteTime));
    if (lz) {
      result = lz->Pack(item.sourcePath, entry.header, &spool);
      if (result == kResultFileAccess) PrintError("lbx: cannot read " + item.sourcePath + "\n");
      if (result != kResultOk) break;
      if (entry.header.method == 0) {
        // Stored after all: the packer read the file in pieces, so it is copied from the disk.
        result = source.Open(item.sourcePath);
        if (result == kResultOk) result = writer.AddFile(entry, source);
      } else {
        result = spool.StartReading();
        if (result == kResultOk) result = writer.AddFile(entry, spool);
      }
      spool.Clear();
      continue;
    }
    if (ppm) {
      std::vector<std::uint8_t> packed;
      result = ppm->Pack(item.sourcePath, entry.header, &packed);
      if (result == kResultFileAccess) PrintError("lbx: cannot read " + item.sourcePath + "\n");
      if (result != kResultOk) break;
      MemoryDataSource bytes(packed);
      result = writer.AddFile(entry, bytes);
      continue;
    }
    // Method 0: the header carries the CRC, so the file is read twice.
    std::uint64_t size = 0;
    result = source.Open(item.sourcePath);
    if (result == kResultOk) result = MeasureData(source, &entry.header.dataCrc, &size);
    if (result == kResultOk) result = source.Rewind();
    if (result != kResultOk) {
      PrintError("lbx: cannot read " + item.sourcePath + "\n");
      break;
    }
    entry.header.packedSize = size;
    entry.header.unpackedSize = size;
    result = writer.AddFile(entry, source);
  }
  if (result == kResultOk) result = writer.Finish();
  bool checked = true;
  if (result == kResultOk && check) {
    result = check(writer.WrittenPaths().front());
    checked = result == kResultOk;
  }
  if (result == kResultOk) result = writer.Commit();
  if (result != kResultOk) {
    writer.Abandon();
    if (result == kResultInvalidArgument && volumes && checked) {
      PrintError("lbx: a volume of " + std::to_string(line.volumeSize) +
                 " bytes cannot hold the headers of an entry, or the archive's name is one of its volume names\n");
    }
    return ReportResult(result, line.archive);
  }
  if (options.signer) PrintOut("Signed by " + signer.SignerName() + " (" + line.digest + ")\n");
  return 0;
}

}  // namespace lbx
