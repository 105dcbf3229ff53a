// The four failures of start-up. They are reported before any language table
// exists, so their texts are built in (German, a blank line, English), and the
// kind becomes the process exit code.
#pragma once

namespace lbx {

enum class StartupError : int {
  NoLanguageTable = -2,  // the language table could not be loaded
  NoSettingsBlock = -1,  // no settings block was found
  TempAccess = 5,        // the temporary language file could not be created
  NoMemory = 7,          // the read buffer could not be allocated
};

// The built-in text of kind (Windows-1252), or null for a value that is no kind.
const char* StartupErrorText(StartupError kind);

// Shows the kind's text in a warning box captioned "Error" without owner and
// returns the kind as an int.
int ShowStartupError(StartupError kind);

// Tests and the fuzzer run start-up without a message box: a presenter set here
// receives the kind and its text instead of the box; null restores the box.
using StartupErrorPresenter = void (*)(StartupError kind, const char* text);
void SetStartupErrorPresenter(StartupErrorPresenter presenter);

}  // namespace lbx
