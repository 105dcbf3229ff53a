/*
 * An empty field falls back to the program's own folder; the choice goes into the caller's buffer
 * and from there into the shared settings.
 */
#include "startup/BoundedText.h"
#include "startup/PathHelpers.h"
#include "startup/SfxSession.h"
#include "startup/SfxSettings.h"
#include "ui/MainDialog.h"

namespace lbx {

void ChooseExtractFolder(const char* fieldText, char* folder) {
  if (fieldText[0] != '\0') {
    BoundedCopy(folder, kPathSize, fieldText);
  } else {
    CopyDirectoryPart(gSession.programPath, folder, kPathSize);
  }
  BoundedCopy(gSettings.targetFolder, kPathSize, folder);
}

}  // namespace lbx
