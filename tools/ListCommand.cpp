// lbx l: a listing pass; one line per entry with date, time, attributes, sizes,
// ratio, method and name, then the totals and what the archive as a whole is.
#include <cstdio>
#include <string>

#include "archive/ArchiveExtractor.h"
#include "packer/SourceScan.h"
#include "platform/Console.h"
#include "startup/PathHelpers.h"
#include "tools/Commands.h"
#include "tools/ConsoleCallbacks.h"
#include "tools/SignatureReport.h"
#include "tools/ToolOutput.h"

namespace lbx {

namespace {

// Runs a single listing pass over the shared gArchiveExtractor and prints the outcome as one text.
// RunList fills the console session, opens the archive, turns the names and excludes into mask
// lists, then lets ListFiles fill a list of entries and an ArchiveInfo. The helpers above it turn
// the fields of an EntryRecord into column texts, and Row joins them at fixed widths that the
// heading, the dashes and the totals must match. The lists come from the extractor and are given
// back to it before Close, and the result code is read before either.
constexpr std::uint32_t kFolderAttribute = 0x10;

// The stamp holds, from the top, 7 bits of year since 1980, 4 of month, 5 of day, 5 of hour, 6 of
// minute and 5 of seconds halved: 0x58A36C4F gives 2024-05-03 13:34:30. Folders and a zero stamp
// get 19 blanks, the width of a full stamp, so that the later columns stay in line.
std::string DateAndTime(std::uint32_t dos, bool folder) {
  if (folder || dos == 0) return std::string(19, ' ');
  char text[32];
  std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u", 1980 + (dos >> 25), (dos >> 21) & 15u,
                (dos >> 16) & 31u, (dos >> 11) & 31u, (dos >> 5) & 63u, (dos & 31u) * 2);
  return text;
}

// Each bit has a fixed place of its own, so 0x21 gives ".R..A".
std::string Attributes(std::uint32_t attributes) {
  std::string text = ".....";
  if (attributes & kFolderAttribute) text[0] = 'D';
  if (attributes & 0x01) text[1] = 'R';
  if (attributes & 0x02) text[2] = 'H';
  if (attributes & 0x04) text[3] = 'S';
  if (attributes & 0x20) text[4] = 'A';
  return text;
}

// The division drops the fraction: 2 bytes packed from 3 show as 66%, and an entry that grew shows
// more than 100%. An empty entry gets blanks, since there is nothing to divide by.
std::string Ratio(std::uint64_t packed, std::uint64_t unpacked) {
  if (unpacked == 0) return "   ";
  char text[16];
  std::snprintf(text, sizeof text, "%3llu%%", static_cast<unsigned long long>(packed * 100 / unpacked));
  return text;
}

// Bits 8 to 11 of the flags hold the dictionary index: method 3 with flags 0x0500 gives 32 << 5,
// shown as m3:1024K. Index 15 gives 1048576K, which is 1 GiB.
std::string Method(const EntryRecord& entry) {
  if (entry.blockType == 'V') return "";
  // Stored data, the audio method and PPM have no window to show.
  // (Formatted into a buffer: GCC 12 at -O3 warns falsely about chains of string additions.)
  char text[32];
  if (entry.method == 0 || entry.method == 5 || entry.method == 6) {
    std::snprintf(text, sizeof text, "m%u", static_cast<unsigned>(entry.method));
  } else {
    // The dictionary index n stands for a window of 32 KiB << n.
    std::snprintf(text, sizeof text, "m%u:%uK", static_cast<unsigned>(entry.method),
                  32u << ((entry.flags >> 8) & 15u));
  }
  return text;
}

std::string Row(const std::string& when, const std::string& attributes, std::uint64_t size, std::uint64_t packed,
                const std::string& ratio, const std::string& method, const std::string& name) {
  char text[512];
  std::snprintf(text, sizeof text, "%s %s %13llu %13llu %5s %-10s %s\n", when.c_str(), attributes.c_str(),
                static_cast<unsigned long long>(size), static_cast<unsigned long long>(packed), ratio.c_str(),
                method.c_str(), name.c_str());
  return text;
}

}  // namespace

std::uint32_t RunList(const CommandLine& line) {
  ConsoleSession& session = Session();
  session.terminal = platform::StandardInputIsTerminal();
  session.passwordGiven = line.passwordGiven;
  session.password = line.password;

  // The full path serves to open the archive; the heading and the error messages show the name as
  // it was typed.
  const std::string archive = FullPath(line.archive);
  ArchiveExtractor& extractor = gArchiveExtractor;
  ExtractCallbacks callbacks = ConsoleCallbacks();
  callbacks.onTotalSize.function = OnSignatureTotal;
  extractor.SetCallbacks(&callbacks);
  if (extractor.Open(archive.c_str()) != kResultOk) {
    const ResultCode result = FinalResult(extractor.GetResult());
    extractor.Close();
    return ReportResult(result, line.archive);
  }
  extractor.SetCallbacks(&callbacks);
  const std::string comment =
      extractor.ArchiveComment() ? std::string(extractor.ArchiveComment(), extractor.ArchiveCommentLength()) : "";

  NameList* masks = extractor.NewNameList(kNameListMasks);
  NameList* excludes = line.excludes.empty() ? nullptr : extractor.NewNameList(kNameListMasks);
  NameList* entries = extractor.NewNameList(kNameListEntries);
  // Once ready is false, the && in the loops below skips the remaining AddName calls, so no mask
  // goes to a list that could not be made.
  bool ready = masks != nullptr && entries != nullptr && (line.excludes.empty() || excludes != nullptr);
  const std::vector<std::string> all = {"*.*"};
  for (const std::string& mask : line.names.empty() ? all : line.names) {
    // The conversion changes the text in place, so it works on a copy and leaves the const command
    // line as it is.
    std::string backslashed = mask;
    SlashesToBackslashes(backslashed.data());
    ready = ready && extractor.AddName(masks, backslashed.c_str()) == kResultOk;
  }
  for (const std::string& mask : line.excludes) {
    std::string backslashed = mask;
    SlashesToBackslashes(backslashed.data());
    ready = ready && extractor.AddName(excludes, backslashed.c_str()) == kResultOk;
  }
  ArchiveInfo info{};
  if (line.ignoreBrokenSignature) {
    ExtractOptions options{};
    options.recordSize = sizeof(ExtractOptions);
    options.ignoreBrokenSignature = 1;
    extractor.SetOptions(kOptionKindExtract, &options);
  }
  if (ready) extractor.ListFiles(masks, excludes, nullptr, entries, &info);
  const ResultCode result = FinalResult(extractor.GetResult());

  // The listing is gathered in one string and printed at the end, so a pass that fails prints no
  // rows at all.
  if (result == kResultOk) {
    std::string out;
    out += "Archive: " + line.archive + "\n";
    if (!comment.empty()) out += "Comment:\n" + comment + (comment.back() == '\n' ? "" : "\n");
    out += "\n";
    out += "Date       Time     Attr           Size        Packed Ratio Method     Name\n";
    out += std::string(19, '-') + " ----- ------------- ------------- ----- ---------- " + std::string(24, '-') + "\n";
    for (const NameListNode* node = entries->head; node != nullptr; node = node->next) {
      const EntryRecord& entry = *node->item;
      const bool folder = entry.blockType == 'V';
      out += Row(DateAndTime(entry.dosDateTime, folder), Attributes(entry.attributes), entry.unpackedSize,
                 entry.packedSize, folder ? "" : Ratio(entry.packedSize, entry.unpackedSize), Method(entry),
                 entry.name);
      if (entry.comment != nullptr && entry.commentLength != 0) {
        out += "    comment: " + std::string(entry.comment, entry.commentLength) + "\n";
      }
    }
    out += std::string(19, '-') + " ----- ------------- ------------- ----- ---------- " + std::string(24, '-') + "\n";
    char totals[160];
    std::snprintf(totals, sizeof totals, "%u file(s)", info.fileCount);
    // The blanks stand in for the date (19) and the attributes (5), which puts the totals under
    // their own columns and the file count under the names.
    out += Row(std::string(19, ' '), "     ", info.unpackedTotal, info.packedTotal,
               info.unpackedTotal == 0 ? "" : std::to_string(info.ratioPercent) + "%", "", totals);
    out += "\n";
    out += std::string("Solid: ") + (info.solid ? "yes" : "no") + "\n";
    out += std::string("Volumes: ") + (info.multiVolume ? "yes" : "no") + "\n";
    out += std::string("Encrypted directory: ") + (info.encryptedDirectory ? "yes" : "no") + "\n";
    if (info.cipherKind != 0) out += std::string("Encrypted files: ") + (info.cipherKind == 4 ? "AES-256" : "AES-128") + "\n";
    out += SignatureLine(info.signature, session.signatureChecked);
    PrintOut(out);
  }
  extractor.FreeNameList(entries);
  extractor.FreeNameList(excludes);
  extractor.FreeNameList(masks);
  extractor.Close();
  // This hint comes in addition to the message of ReportResult, which follows it and sets the exit
  // code.
  if (result == kResultSignatureBroken) {
    PrintError("lbx: the digital signature is broken: the archive was altered after it was signed\n"
               "(--ignore-broken-signature lists it anyway)\n");
  }
  return ReportResult(result, line.archive);
}

}  // namespace lbx
