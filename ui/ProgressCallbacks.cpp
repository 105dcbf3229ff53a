// The two callbacks that follow a pass: the file start counts the entry and
// keeps its name for the progress bar; every progress report pumps the
// window messages (so Cancel can be clicked during a long pass) and updates
// the bar. In silent mode there is no bar and the update goes nowhere; the
// pumping still happens.
#include "platform/Window.h"
#include "startup/BoundedText.h"
#include "startup/PathHelpers.h"
#include "startup/SfxSession.h"
#include "ui/Dialogs.h"
#include "ui/ProgressBar.h"

namespace lbx {

std::int32_t OnFileStart(std::uint32_t /*user*/, const char* entryName, const char* /*targetPath*/) {
  if (gSession.cancelRequested) return 0;
  ++gSession.fileCount;
  BoundedCopy(gSession.currentName, kPathSize, FileNamePart(entryName));
  return 1;
}

std::int32_t OnProgress(std::uint32_t /*user*/, std::uint32_t percent, std::uint32_t /*chunkBytes*/) {
  if (gSession.cancelRequested) return 0;
  platform::PumpMessages();
  // Always with the current name, so the bracketed form shows even before
  // the first entry has named itself.
  ShowProgress(percent, gSession.currentName);
  platform::PumpMessages();
  return 1;
}

}  // namespace lbx
