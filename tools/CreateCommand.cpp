// lbx a: scans the named files and folders and writes them stored or packed,
// with their attributes, DOS time and exact times, into a new archive or set of
// volumes; with -p enciphered (and with -mhe the directory as well).
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "codecs/UnpackRecord.h"
#include "crypto/SignatureRootKey.h"
#include "packer/ArchiveSigner.h"
#include "packer/ArchiveWriter.h"
#include "packer/EntryData.h"
#include "packer/SourceScan.h"
#include "packer/VolumeNaming.h"
#include "packer/ReproducibleSources.h"
#include "packer/choice/ContentKind.h"
#include "packer/choice/OrderedWork.h"
#include "packer/choice/RunPacker.h"
#include "platform/Terminal.h"
#include "platform/Text.h"
#include "startup/BoundedText.h"
#include "startup/FileHelpers.h"
#include "startup/PathHelpers.h"
#include "tools/ArchiveEncryption.h"
#include "tools/Commands.h"
#include "tools/CreateCommandPlan.h"
#include "tools/ToolOutput.h"

namespace lbx {

namespace {

// A reader keeps the first 270 bytes of a name; a longer one would come out
// under another name.
constexpr std::size_t kLongestStoredName = 270;

// Case is ignored, so on a file system that tells case apart a file whose path differs from the
// archive's by case alone still counts as the archive.
bool SameFile(const std::string& a, const std::string& b) { return CompareNoCase(a.c_str(), b.c_str()) == 0; }

// Whether fullPath is one of the files of the archive being written.
bool IsArchiveFile(const std::string& fullPath, const std::string& archive, bool volumes) {
  if (SameFile(fullPath, archive)) return true;
  if (!volumes) return false;
  const std::size_t dot = fullPath.rfind('.');
  // The count includes the dot, so 4 to 10 means three to nine digits: ".007" passes, ".07" does
  // not. Nine digits also keep the number, at most 999,999,999, within 32 bits for the cast below.
  if (dot == std::string::npos || fullPath.size() - dot < 4 || fullPath.size() - dot > 10) return false;
  for (std::size_t i = dot + 1; i < fullPath.size(); ++i) {
    if (fullPath[i] < '0' || fullPath[i] > '9') return false;
  }
  // The check above left digits alone, so stoul cannot throw. Building the name of volume 7 for
  // "x.007" and comparing whole paths leaves the naming rule to VolumePath; a number that belongs
  // to another archive's volume does not match.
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
    // The test comes after the append, so at most 65,536 + 4,096 bytes are gathered however large
    // the file is.
    if (bytes.size() > 65536) break;  // far beyond what a comment may hold
  }
  if (bytes.size() >= 2 && static_cast<std::uint8_t>(bytes[0]) == 0xFF && static_cast<std::uint8_t>(bytes[1]) == 0xFE) {
    comment->encoding = CommentEncoding::Utf16;
    // The mark is two bytes long, so an odd file size means an odd text size, and the last byte is
    // half a character. A file of 7 bytes gives 7 - 2 - 1 = 4 bytes, two UTF-16 units.
    comment->bytes.assign(bytes.begin() + 2, bytes.end() - static_cast<std::ptrdiff_t>(bytes.size() % 2));
    return kResultOk;
  }
  if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) bytes.erase(0, 3);
  bytes.erase(std::strlen(bytes.c_str()));  // a text ends at its first zero byte
  // The ANSI form is no longer than the native one; the extra byte is for the terminating zero,
  // which the returned length leaves out.
  std::vector<char> ansi(bytes.size() + 1);
  const std::uint32_t length =
      platform::NativeToAnsi(bytes.c_str(), ansi.data(), static_cast<std::uint32_t>(ansi.size()));
  *comment = CommentText::Ansi(std::string(ansi.data(), length));
  return kResultOk;
}

// The filters an LZ stream announces: its filter header comes first, byte
// aligned, with the flags in its first two bytes.
std::string LzFilterNote(PackedFile& file) {
  if (file.fields.method < 1 || file.fields.method > 4 || file.fields.streamHeaderFlag == 0) return {};
  std::uint8_t head[2] = {};
  if (file.spool) {
    if (file.spool->StartReading() != kResultOk || file.spool->Read(head, 2) != 2) return {};
  } else if (file.bytes.size() >= 2) {
    head[0] = file.bytes[0];
    head[1] = file.bytes[1];
  } else {
    return {};
  }
  const std::uint32_t flags = head[0] | (static_cast<std::uint32_t>(head[1]) << 8);
  std::string note;
  if ((flags & kUnpackE8Transform) != 0) note += " +e8";
  if ((flags & kUnpackChannelFilter) != 0) note += " +channel";
  if ((flags & kUnpackImageFilter) != 0) note += " +image";
  return note;
}

}  // namespace

std::uint32_t RunCreate(const CommandLine& line, const WrittenArchiveCheck& check) {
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

  std::string epochProblem;
  const std::optional<std::uint64_t> epoch = ParseSourceDateEpoch(std::getenv("SOURCE_DATE_EPOCH"), &epochProblem);
  if (!epochProblem.empty()) return UsageFailure(epochProblem);
  if (epoch) MakeReproducible(*epoch, &scan);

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
    if (epoch) signer.SetSigningTime(EpochDosDateTime(*epoch));
    options.signer = &signer;
  }

  const unsigned threads = line.threads != 0 ? line.threads : DefaultThreadCount();
  std::vector<PlanUnit> units;
  std::string failedPath;
  const ResultCode planned = PlanCreate(line, scan.items, threads, &units, &failedPath);
  if (planned != kResultOk) {
    PrintError("lbx: cannot read " + failedPath + "\n");
    return ReportResult(planned, line.archive);
  }

  // From here on Ctrl+C or a request to terminate stops the run like a
  // failure: the archive is written under temporary names, which then go, and
  // a file the new archive was to replace stays as it was.
  platform::CatchInterrupt();
  ArchiveWriter writer;
  ResultCode result = writer.Create(archive, options);

  // Units pack on the threads, each into memory; this thread writes them in
  // plan order, so the archive is the same whatever the number of threads.
  struct UnitResult {
    std::vector<PackedFile> files;
    ResultCode result = kResultOk;
    std::size_t failed = 0;
    std::string problem;  // why method 5 refused the failed file
  };
  std::vector<UnitResult> packed(units.size());
  std::string refusal;
  auto pack = [&](std::size_t u) {
    if (units[u].folder) return;
    if (platform::InterruptRequested()) {
      packed[u].result = kResultCancelled;
      return;
    }
    std::vector<RunFile> files;
    for (const PlannedFile& file : units[u].files) {
      files.push_back({scan.items[file.item].sourcePath, scan.items[file.item].size});
    }
    // Packed bytes beyond a spool's memory go to a file beside the archive,
    // one name for each file of each unit.
    packed[u].result = PackRun(units[u].settings, files, archive + "." + std::to_string(u), &packed[u].files,
                               &packed[u].failed, &packed[u].problem);
  };
  auto write = [&](std::size_t u) {
    if (result != kResultOk) return false;
    const PlanUnit& unit = units[u];
    if (unit.folder) {
      const SourceItem& item = scan.items[unit.item];
      PrintOut("Adding " + item.storedName + "\\\n");
      FolderEntry folder;
      folder.header.name = item.storedName;
      folder.header.attributes = item.attributes;
      result = writer.AddFolder(folder);
      return result == kResultOk;
    }
    UnitResult& done = packed[u];
    if (done.result != kResultOk) {
      const std::string& path = scan.items[unit.files[done.failed].item].sourcePath;
      if (done.result == kResultFileAccess) PrintError("lbx: cannot read " + path + "\n");
      if (done.result == kResultInvalidArgument && unit.settings.method == 5) {
        // -m5 given for a file that is no WAV of its kind: the command line
        // asks for what cannot be done, and says which file and why.
        refusal = path + " " + done.problem + "; method 5 packs PCM WAV files of 8- or 16-bit samples only";
      }
      result = done.result;
      return false;
    }
    for (std::size_t f = 0; result == kResultOk && f < unit.files.size(); ++f) {
      const SourceItem& item = scan.items[unit.files[f].item];
      PackedFile& file = done.files[f];
      std::string note;
      if (unit.files[f].chosen) {
        note = std::string(" (") + ContentKindName(unit.files[f].kind) + ", -m" +
               std::to_string(file.fields.method) + LzFilterNote(file) + ")";
      }
      PrintOut("Adding " + item.storedName + note + "\n");
      FileEntry entry;
      entry.header = file.fields;
      entry.header.name = item.storedName;
      entry.header.attributes = item.attributes;
      entry.header.dosDateTime = item.dosDateTime;
      entry.chained.push_back(ExactTimesBlock(item.creationTime, item.lastAccessTime, item.lastWriteTime));
      entry.solid = unit.settings.solid && f != 0;
      if (file.copyFile) {
        FileDataSource source;
        result = source.Open(item.sourcePath);
        if (result != kResultOk) {
          PrintError("lbx: cannot read " + item.sourcePath + "\n");
          break;
        }
        result = writer.AddFile(entry, source);
      } else if (file.spool) {
        result = file.spool->StartReading();
        if (result == kResultOk) result = writer.AddFile(entry, *file.spool);
        file.spool.reset();
      } else {
        MemoryDataSource bytes(file.bytes);
        result = writer.AddFile(entry, bytes);
      }
    }
    done.files.clear();
    done.files.shrink_to_fit();
    return result == kResultOk;
  };
  if (result == kResultOk) RunInOrder(units.size(), threads, 2 * static_cast<std::size_t>(threads), pack, write);
  if (!refusal.empty()) {
    writer.Abandon();
    return UsageFailure(refusal);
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
