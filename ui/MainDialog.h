// The main dialog's work that does not depend on the platform's windows: the
// signature check of the start-time steps and of Extract, and the Extract
// button's choice of folder. The dialog itself (a window on Windows, the
// terminal on Linux) calls these.
#pragma once

#include <cstdint>

#include "archive/ArchiveRecords.h"
#include "startup/ResultCode.h"

namespace lbx {

// Lists the archive with a mask that selects nothing, which checks its digital
// signature. Stores the result in gSession.lastResult and returns it; 0 means
// go on. A broken signature (28118) is put to the user, who may accept it
// (result 0). A valid signature is shown once per run.
ResultCode RunSignatureCheck();

// The same check without asking or showing anything: 0, or the failure (a
// broken signature gives 28118).
ResultCode CheckSignatureQuietly();

// The text of the valid-signature dialog: text 34 with the program's file
// name, the local date (the user's long date format) and time of signedAt,
// and the signer's name. Cut to size.
void FormatSignatureText(const SignatureInfo& signature, char* out, std::uint32_t size);

// The folder the Extract button extracts into: the folder field's text, or
// when that is empty the folder of the program file (with its trailing
// backslash). Written into folder (kPathSize) and gSettings.targetFolder.
void ChooseExtractFolder(const char* fieldText, char* folder);

// The text of the Info-about box: the package's about text, an empty line and
// text 47 when the about text is present (a non-zero stored length), else
// text 47 alone. Cut to size (the box uses 4096 bytes).
inline constexpr std::uint32_t kAboutTextSize = 4096;
void FormatAboutText(char* out, std::uint32_t size);

}  // namespace lbx
