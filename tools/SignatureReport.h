// What lbx l and lbx t say about an archive's digital signature.
#pragma once

#include <string>

#include "archive/ArchiveRecords.h"
#include "startup/ResultCode.h"

namespace lbx {

// "Signature: valid, signed by NAME on DATE TIME" for a verified archive (the
// time in local time); for a signed archive whose broken signature was
// ignored, a warning line; else nothing.
std::string SignatureLine(const SignatureInfo& signature, bool signatureChecked);

// Runs the signature check of a listing pass (the single mask "/") on the
// opened extractor; ignoreBroken forgives 28118. Returns the pass result and
// fills signature. Given a list (kind 1), the same pass lists every entry
// into it ("*.*") and fills info.
class ArchiveExtractor;
struct NameList;
ResultCode CheckArchiveSignature(ArchiveExtractor& extractor, bool ignoreBroken, SignatureInfo* signature,
                                 NameList* entries = nullptr, ArchiveInfo* info = nullptr);

}  // namespace lbx
