#include "startup/StartupError.h"

#include "platform/MessageBox.h"

namespace lbx {

namespace {

StartupErrorPresenter gPresenter = nullptr;

}  // namespace

const char* StartupErrorText(StartupError kind) {
  // "\xFC" is the Windows-1252 u-umlaut; the strings are split after it so that
  // the hex escape cannot swallow the letters that follow.
  switch (kind) {
    case StartupError::NoLanguageTable:
      return "Kann Metadaten f\xFC"
             "r Spracheinstellungen nicht finden.\n\nCould not locate meta data for language settings.";
    case StartupError::NoSettingsBlock:
      return "Kann Metadaten nicht finden.\n\nCould not locate meta data.";
    case StartupError::TempAccess:
      return "Der Zugriff auf den Temp-Ordner wurde verweigert.\n\nCould not access temp directory.";
    case StartupError::NoMemory:
      return "Zuwenig Speicher.\n\nInsufficient memory.";
  }
  return nullptr;
}

int ShowStartupError(StartupError kind) {
  const char* text = StartupErrorText(kind);
  if (text != nullptr) {
    if (gPresenter != nullptr) {
      gPresenter(kind, text);
    } else {
      platform::MessageBox(nullptr, text, "Error", platform::kMbOk | platform::kMbIconWarning);
    }
  }
  return static_cast<int>(kind);
}

void SetStartupErrorPresenter(StartupErrorPresenter presenter) { gPresenter = presenter; }

}  // namespace lbx
