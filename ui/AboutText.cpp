#include "startup/BoundedText.h"
#include "startup/LanguageTable.h"
#include "startup/SfxSettings.h"
#include "ui/MainDialog.h"
#include "ui/TextNumbers.h"

namespace lbx {

namespace {

}  // namespace

void FormatAboutText(char* out, std::uint32_t size) {
  if (size == 0) return;
  out[0] = '\0';
  // The stored length decides, not the first byte: an about text may begin with a zero.
  if (gSettings.aboutTextLength != 0) {
    BoundedCopy(out, size, gSettings.aboutText);
    BoundedAppend(out, size, "\n\n");
  }
  BoundedAppend(out, size, LanguageText(kTextAbout));
}

}  // namespace lbx
