// The message boxes of the run modes: the result of a failed run, the summary
// after an interactive extraction, and the packager's information message.
// Every word comes from the loaded language table.
#pragma once

#include <cstdint>

namespace lbx {

// Shows the message for gSession.lastResult (no owner, the platform's caption,
// OK, no icon) and returns the exit code for it.
int ShowResultMessage();

// Shows text 13 with the program's file name and gSession.fileCount (no owner,
// caption text 50, information icon, OK).
void ShowSummaryMessage();

// The message box type for infoKind: 0 information and OK, 1 question with Yes
// and No, 2 information with OK and Cancel, any other value a plain OK.
std::uint32_t InfoMessageType(std::uint32_t infoKind);

// Shows gSettings.infoText, owned by the main dialog, with infoTitle (or text
// 45) as caption and the buttons of infoKind. True when the user answered OK
// or Yes.
bool ShowInfoMessage();

}  // namespace lbx
