// The run state of the self-extractor: one record, zero when the program starts,
// shared by the entry, the settings reader and the dialogs.
#pragma once

#include <cstdint>

#include "platform/MessageBox.h"
#include "startup/PathHelpers.h"
#include "startup/ResultCode.h"

namespace lbx {

struct SfxSession {
  // The program's module instance (the HINSTANCE on Windows), kept for the dialogs.
  void* instance;
  // Full path of the running program file; the settings and the archive are read from it.
  char programPath[kPathSize];
  // The main dialog while it exists; none in silent mode.
  platform::WindowHandle mainWindow;
  // Result of the last archive pass or of starting the program.
  ResultCode lastResult;
  // Entries for which the file-start callback replied with its go-on value.
  std::int32_t fileCount;
  bool cancelRequested;
  // The replace query answers "overwrite" without asking.
  bool noReplacePrompt;
  // The signature check runs as soon as the main dialog opens.
  bool autoCheck;
  // A valid signature has been found and shown; later checks succeed at once.
  bool signatureChecked;
  // The information box is shown when the main dialog opens.
  bool infoPending;
  // The archive has been opened once; its directory password is known from then on.
  bool dirPasswordKnown;
  // Parameters for the program started after extraction.
  char runParameters[kPathSize];
  // File-name part of the entry being extracted (shown by the progress bar).
  char currentName[kPathSize];
};

extern SfxSession gSession;

}  // namespace lbx
