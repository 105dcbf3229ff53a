// lbx x, e and t: one extraction or test pass of the extractor, with the
// console callbacks, masks and excludes from the command line.
#include <string>

#include "archive/ArchiveExtractor.h"
#include "packer/SourceScan.h"
#include "platform/Console.h"
#include "platform/Terminal.h"
#include "startup/BoundedText.h"
#include "startup/LanguageTable.h"
#include "startup/PathHelpers.h"
#include "tools/Commands.h"
#include "tools/ConsoleCallbacks.h"
#include "tools/ParallelExtract.h"
#include "tools/SignatureReport.h"
#include "tools/ToolOutput.h"

namespace lbx {

namespace {

// Both numbers are keys of the loaded language table, which main loads before it calls RunExtract.
// They lie within the keys 0 to 73 that a table must have.
constexpr int kTextAllOk = 58;
constexpr int kTextSummary = 71;

// Masks name entries with backslashes; on Linux they are typed with slashes.
std::string AsMask(std::string mask) {
  // The mask is taken by value and changed in place, one character for another, so the caller's
  // text stays as typed.
  SlashesToBackslashes(mask.data());
  return mask;
}

// Fills a mask list; false when the extractor ran out of memory (its result says so).
bool FillMasks(ArchiveExtractor& extractor, NameList* list, const std::vector<std::string>& masks) {
  // Accepts the null that a failed NewNameList gives, so the caller can pass its result on
  // unchecked.
  if (list == nullptr) return false;
  for (const std::string& mask : masks) {
    if (extractor.AddName(list, AsMask(mask).c_str()) != kResultOk) return false;
  }
  return true;
}

}  // namespace

std::uint32_t RunExtract(const CommandLine& line) {
  ConsoleSession& session = Session();
  session.terminal = platform::StandardInputIsTerminal();
  session.passwordGiven = line.passwordGiven;
  session.password = line.password;
  session.yesToAll = line.yes;
  session.testing = line.command == 't';

  // Ctrl+C or a request to terminate cancels the pass (the callbacks notice
  // it) instead of ending the process in the middle of a file.
  platform::CatchInterrupt();
  const std::string archive = FullPath(line.archive);
  ArchiveExtractor& extractor = gArchiveExtractor;
  ExtractCallbacks callbacks = ConsoleCallbacks();
  if (line.command == 't') callbacks.onTotalSize.function = OnSignatureTotal;
  extractor.SetCallbacks(&callbacks);
  if (extractor.Open(archive.c_str()) != kResultOk) {
    const ResultCode result = FinalResult(extractor.GetResult());
    extractor.Close();
    return ReportResult(result, line.archive);
  }
  extractor.SetCallbacks(&callbacks);

  SignatureInfo signature{};
  // Set when the units of the archive were done on several threads.
  bool parallel = false;
  ResultCode parallelResult = kResultOk;
  if (line.command == 't') {
    // A test says whether the archive is intact, and a signature is part of
    // that. The same listing gives the entries that the threads share out.
    NameList* listed = line.threads != 1 ? extractor.NewNameList(kNameListEntries) : nullptr;
    ArchiveInfo info{};
    if (CheckArchiveSignature(extractor, line.ignoreBrokenSignature, &signature, listed, &info) == kResultOk) {
      ExtractOptions options{};
      options.recordSize = sizeof(ExtractOptions);
      options.ignoreBrokenSignature = line.ignoreBrokenSignature ? 1 : 0;
      const ParallelRequest request{&line, archive, nullptr, nullptr, &options, listed, &info};
      parallel = listed != nullptr && RunInParallel(request, &parallelResult);
      if (!parallel) extractor.TestFiles();
    }
    extractor.FreeNameList(listed);
  } else {
    NameList* masks = extractor.NewNameList(kNameListMasks);
    NameList* excludes = line.excludes.empty() ? nullptr : extractor.NewNameList(kNameListMasks);
    const std::vector<std::string> all = {"*.*"};
    if (FillMasks(extractor, masks, line.names.empty() ? all : line.names) &&
        (line.excludes.empty() || FillMasks(extractor, excludes, line.excludes))) {
      session.masks = masks;
      session.excludes = excludes;
      ExtractOptions options{};
      options.recordSize = sizeof(ExtractOptions);
      options.useStoredPaths = line.command == 'x' ? 1 : 0;
      options.restoreExactTimes = 1;
      options.neverAskReplace = line.yes ? 1 : 0;
      std::string target = FullPath(line.outputFolder.empty() ? "." : line.outputFolder);
      BoundedCopy(options.targetFolder, sizeof options.targetFolder, target.c_str());
      RemoveTrailingBackslash(options.targetFolder);
      extractor.SetOptions(kOptionKindExtract, &options);
      const ParallelRequest request{&line, archive, masks, excludes, &options, nullptr, nullptr};
      parallel = RunInParallel(request, &parallelResult);
      if (!parallel) extractor.ExtractFiles(masks, excludes, nullptr);
      session.masks = nullptr;
      session.excludes = nullptr;
    }
    extractor.FreeNameList(excludes);
    extractor.FreeNameList(masks);
  }
  const ResultCode result = FinalResult(parallel ? parallelResult : extractor.GetResult());
  extractor.Close();

  if (result == kResultVolumeNeeded && !session.missingVolume.empty()) {
    PrintError("lbx: the next volume is missing: " + session.missingVolume + "\n");
  }
  if (result == kResultOk) {
    if (line.command == 't') {
      PrintOut(SignatureLine(signature, session.signatureChecked));
      PrintOut(AsLine(LanguageText(kTextAllOk)));
    } else {
      PrintOut(AsLine(FormatLoaded(LanguageText(kTextSummary), static_cast<unsigned long>(session.processed),
                                   static_cast<unsigned long>(session.failed))));
    }
  }
  if (result == kResultSignatureBroken) {
    PrintError("lbx: the digital signature is broken: the archive was altered after it was signed\n"
               "(--ignore-broken-signature tests it anyway)\n");
  }
  return ReportResult(result, line.archive);
}

}  // namespace lbx
