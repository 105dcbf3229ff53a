// The progress bar on the Linux terminal: one line on standard error that
// every report rewrites in place ("name (42 %)"), written only when its text
// changes. Nothing is written when standard error is no terminal, where a
// line rewritten with carriage returns would only clutter a log.
//
// An interrupt (Ctrl+C, SIGTERM) noted since the terminal dialog or the silent
// run began is the Cancel button of this dialog: it is taken over here, where
// the window messages would be pumped on Windows, so the next callback stops
// the pass.
#include <cstring>

#include "platform/Terminal.h"
#include "platform/Text.h"
#include "startup/BoundedText.h"
#include "startup/SfxSession.h"
#include "ui/ProgressBar.h"
#include "ui/posix/TerminalText.h"

namespace lbx {

namespace {

// Clears from the cursor to the end of the line, so a shorter text leaves
// nothing of a longer one behind.
constexpr const char* kClearToEndOfLine = "\x1b[K";

bool gLineShown;
char gShownText[kProgressTextSize];

}  // namespace

void ShowProgress(std::uint32_t percent, const char* name) {
  if (platform::InterruptRequested()) gSession.cancelRequested = true;
  if (!platform::StandardErrorIsTerminal()) return;
  char text[kProgressTextSize];
  FormatProgressText(text, kProgressTextSize, name, static_cast<std::int32_t>(percent));
  if (gLineShown && std::strcmp(text, gShownText) == 0) return;
  BoundedCopy(gShownText, kProgressTextSize, text);
  gLineShown = true;
  platform::WriteStandardError("\r");
  platform::WriteStandardError(text);
  platform::WriteStandardError(kClearToEndOfLine);
}

void EndProgressLine() {
  if (!gLineShown) return;
  gLineShown = false;
  gShownText[0] = '\0';
  platform::WriteStandardError("\n");
}

}  // namespace lbx
