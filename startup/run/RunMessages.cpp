/*
 * Fills message boxes from the session, the settings and the language table, which must therefore
 * be loaded first. The result and summary boxes follow the main dialog and so have no owner, while
 * the information box belongs to it.
 */
#include "startup/run/RunMessages.h"

#include <cstdarg>

#include "platform/MessageBox.h"
#include "startup/BoundedText.h"
#include "startup/ExitCodes.h"
#include "startup/LanguageTable.h"
#include "startup/PathHelpers.h"
#include "startup/SfxSession.h"
#include "startup/SfxSettings.h"

namespace lbx {

namespace {

// Message texts are built in buffers of this size and cut to it.
constexpr std::uint32_t kMessageSize = 2048;

// The language texts are formats that come from the package, not literals.
void FormatLoadedText(char* out, std::uint32_t size, const char* format, ...) {
  std::va_list args;
  va_start(args, format);
  // The compiler cannot check a loaded format, so its placeholders must match the caller's
  // arguments in order and type.
  BoundedFormatV(out, size, format, args);
  va_end(args);
}

}  // namespace

int ShowResultMessage() {
  char text[kMessageSize];
  FormatResultMessage(gSession.lastResult, gSettings.runProgram, gSession.programPath, text, kMessageSize);
  platform::MessageBox(nullptr, text, nullptr, platform::kMbOk);
  return static_cast<int>(ResultToExitCode(gSession.lastResult));
}

void ShowSummaryMessage() {
  char text[kMessageSize];
  // Text 13 receives a string, then an unsigned long. RunInteractiveMode calls this only for a
  // count above 0, so the cast never sees a negative value.
  FormatLoadedText(text, kMessageSize, LanguageText(13), FileNamePart(gSession.programPath),
                   static_cast<unsigned long>(gSession.fileCount));
  platform::MessageBox(nullptr, text, LanguageText(50), platform::kMbOk | platform::kMbIconInformation);
}

std::uint32_t InfoMessageType(std::uint32_t infoKind) {
  switch (infoKind) {
    case 0:
      return platform::kMbOk | platform::kMbIconInformation;
    case 1:
      return platform::kMbYesNo | platform::kMbIconQuestion;
    case 2:
      return platform::kMbOkCancel | platform::kMbIconInformation;
    default:
      return platform::kMbOk;
  }
}

bool ShowInfoMessage() {
  char caption[kPathSize];
  // Tests the first byte, not infoTitleLength, so a title starting with a zero byte also falls
  // back to text 45.
  BoundedCopy(caption, kPathSize, gSettings.infoTitle[0] != '\0' ? gSettings.infoTitle : LanguageText(45));
  const int answer =
      platform::MessageBox(gSession.mainWindow, gSettings.infoText, caption, InfoMessageType(gSettings.infoKind));
  // No and Cancel both give false.
  return answer == platform::kIdOk || answer == platform::kIdYes;
}

}  // namespace lbx
