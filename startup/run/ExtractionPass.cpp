#include "startup/run/ExtractionPass.h"

#include <cstring>

#include "archive/ArchiveExtractor.h"
#include "archive/ArchiveRecords.h"
#include "startup/BoundedText.h"
#include "startup/PathHelpers.h"
#include "startup/SfxSession.h"
#include "ui/Dialogs.h"

namespace lbx {

void InstallCallbacks() {
  ExtractCallbacks callbacks;
  std::memset(&callbacks, 0, sizeof callbacks);
  callbacks.onFileStart.function = OnFileStart;
  callbacks.onFilePassword.function = OnFilePassword;
  callbacks.onArchivePassword.function = OnArchivePassword;
  callbacks.onProgress.function = OnProgress;
  callbacks.onReplaceQuery.function = OnReplaceQuery;
  callbacks.onNextVolume.function = OnNextVolume;
  gArchiveExtractor.SetCallbacks(&callbacks);
}

ResultCode RunExtractionPass(const char* folder) {
  ArchiveExtractor& extractor = gArchiveExtractor;
  InstallCallbacks();
  extractor.Open(gSession.programPath);
  ResultCode result = extractor.GetResult();
  if (result != kResultOk) {
    extractor.Close();
    return result;
  }

  // The archive opened, so a directory password (if any) is known from now on.
  gSession.dirPasswordKnown = true;
  InstallCallbacks();

  NameList* masks = extractor.NewNameList(kNameListMasks);
  if (masks == nullptr) {
    extractor.Close();
    return kResultNoMemory;
  }
  extractor.AddName(masks, "*.*");

  // A zeroed record: never overwrite without asking, no error tolerance, the
  // stored attributes; everything that is not set below stays 0.
  ExtractOptions options;
  std::memset(&options, 0, sizeof options);
  options.recordSize = sizeof(ExtractOptions);
  BoundedCopy(options.targetFolder, sizeof options.targetFolder, folder);
  RemoveTrailingBackslash(options.targetFolder);
  options.useStoredPaths = 1;
  options.ignoreBrokenSignature = 1;
  extractor.SetOptions(kOptionKindExtract, &options);

  extractor.ExtractFiles(masks, nullptr, nullptr);
  result = extractor.GetResult();
  extractor.FreeNameList(masks);
  extractor.Close();
  return result;
}

}  // namespace lbx
