#include "tools/SignatureReport.h"

#include <cstdio>

#include "archive/ArchiveExtractor.h"
#include "platform/Time.h"

namespace lbx {

std::string SignatureLine(const SignatureInfo& signature, bool signatureChecked) {
  if (signature.verified != 0) {
    platform::FileTime local{};
    platform::SystemTime when{};
    // Stays in place when either time conversion fails, so the line still names the signer.
    char time[64] = "(unknown time)";
    if (platform::FileTimeToLocalFileTime(&signature.signedAt, &local) &&
        platform::FileTimeToSystemTime(&local, &when)) {
      std::snprintf(time, sizeof time, "%04u-%02u-%02u %02u:%02u:%02u", when.year, when.month, when.day, when.hour,
                    when.minute, when.second);
    }
    return std::string("Signature: valid, signed by ") + signature.signerName + " on " + time + "\n";
  }
  if (signatureChecked) return "Signature: BROKEN (the archive was altered; ignored by --ignore-broken-signature)\n";
  return {};
}

ResultCode CheckArchiveSignature(ArchiveExtractor& extractor, bool ignoreBroken, SignatureInfo* signature,
                                 NameList* entries, ArchiveInfo* info) {
  ExtractOptions options{};
  options.recordSize = sizeof(ExtractOptions);
  options.ignoreBrokenSignature = ignoreBroken ? 1 : 0;
  extractor.SetOptions(kOptionKindExtract, &options);
  NameList* masks = extractor.NewNameList(kNameListMasks);
  NameList* list = entries != nullptr ? entries : extractor.NewNameList(kNameListEntries);
  ArchiveInfo filled{};
  if (masks != nullptr && list != nullptr && extractor.AddName(masks, entries != nullptr ? "*.*" : "/") == kResultOk) {
    extractor.ListFiles(masks, nullptr, nullptr, list, &filled);
  }
  if (list != entries) extractor.FreeNameList(list);
  extractor.FreeNameList(masks);
  *signature = filled.signature;
  if (info != nullptr) *info = filled;
  return extractor.GetResult();
}

}  // namespace lbx
