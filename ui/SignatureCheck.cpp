#include <cstring>

#include "archive/ArchiveExtractor.h"
#include "platform/DateText.h"
#include "platform/MessageBox.h"
#include "platform/Time.h"
#include "startup/BoundedText.h"
#include "startup/LanguageTable.h"
#include "startup/SfxSession.h"
#include "startup/run/ExtractionPass.h"
#include "ui/LanguageFormat.h"
#include "ui/MainDialog.h"
#include "ui/QueryDialogs.h"
#include "ui/QueryState.h"
#include "ui/TextNumbers.h"

namespace lbx {

namespace {

// The listing pass that checks the signature; its result, and info filled.
ResultCode ListForSignature(ArchiveInfo* info) {
  ArchiveExtractor& extractor = gArchiveExtractor;
  InstallCallbacks();
  extractor.Open(gSession.programPath);
  ResultCode result = extractor.GetResult();
  if (result != kResultOk) {
    extractor.Close();
    return result;
  }
  // From here on OnArchivePassword replies with the remembered directory password instead of
  // asking for it again.
  gSession.dirPasswordKnown = true;
  InstallCallbacks();
  NameList* masks = extractor.NewNameList(kNameListMasks);
  if (masks == nullptr) {
    extractor.Close();
    return kResultNoMemory;
  }
  // "/" matches no entry: nothing is listed, only the signature is checked.
  extractor.AddName(masks, "/");
  NameList* entries = extractor.NewNameList(kNameListEntries);
  extractor.ListFiles(masks, nullptr, nullptr, entries, info);
  // The listing's result is read before the lists are freed and the archive is closed.
  result = extractor.GetResult();
  extractor.FreeNameList(masks);
  extractor.FreeNameList(entries);
  extractor.Close();
  return result;
}

}  // namespace

void FormatSignatureText(const SignatureInfo& signature, char* out, std::uint32_t size) {
  platform::FileTime local{};
  platform::SystemTime time{};
  char date[kPathSize] = "";
  char clock[kPathSize] = "";
  // If either time conversion fails, date and clock stay empty strings and the message is still
  // built.
  if (platform::FileTimeToLocalFileTime(&signature.signedAt, &local) &&
      platform::FileTimeToSystemTime(&local, &time)) {
    platform::FormatLongDate(time, date, kPathSize);
    platform::FormatTimeOfDay(time, true, clock, kPathSize);
  }
  // The signer's name comes from the archive: keep it terminated whatever it holds.
  char signer[kPathSize];
  BoundedCopyN(signer, kPathSize, signature.signerName, kPathSize - 1);
  // Text 34 holds exactly four "%s": the language table refuses any other.
  FormatLanguageText(out, size, kTextValidSignature, FileNamePart(gSession.programPath), date, clock, signer);
}

ResultCode CheckSignatureQuietly() {
  ArchiveInfo info;
  std::memset(&info, 0, sizeof info);
  return ListForSignature(&info);
}

ResultCode RunSignatureCheck() {
  if (gSession.signatureChecked) return kResultOk;
  ArchiveInfo info;
  std::memset(&info, 0, sizeof info);
  gSession.lastResult = ListForSignature(&info);

  if (gSession.lastResult != kResultOk) {
    if (gSession.lastResult != kResultSignatureBroken) return gSession.lastResult;
    if (EndUnansweredQuestion(kTextInformation)) return gSession.lastResult;
    const int answer = platform::MessageBox(gSession.mainWindow, LanguageText(kTextBrokenSignature),
                                            LanguageText(kTextInformation),
                                            platform::kMbYesNo | platform::kMbIconInformation);
    if (answer == platform::kIdYes) gSession.lastResult = kResultOk;
    return gSession.lastResult;
  }
  if (info.signature.verified == 0) return kResultOk;

  FormatSignatureText(info.signature, gQueryState.signatureText, kPromptTextSize);
  RunSignatureDialog();
  gSession.signatureChecked = true;
  return kResultOk;
}

}  // namespace lbx
