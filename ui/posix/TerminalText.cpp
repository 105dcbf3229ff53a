#include "ui/posix/TerminalText.h"

#include "platform/Text.h"
#include "startup/LanguageTable.h"
#include "startup/PathHelpers.h"

namespace lbx {

void WriteTerminalText(const char* text) {
  EndProgressLine();
  char piece[256];
  std::uint32_t length = 0;
  for (; *text != '\0'; ++text) {
    if (text[0] == '\r' && text[1] == '\n') continue;
    piece[length++] = *text;
    if (length + 1 == sizeof piece) {
      piece[length] = '\0';
      platform::WriteStandardError(piece);
      length = 0;
    }
  }
  piece[length] = '\0';
  platform::WriteStandardError(piece);
}

void LabelText(int number, char* out, std::uint32_t size) {
  const char* text = LanguageText(number);
  std::uint32_t used = 0;
  for (; *text != '\0' && used + 1 < size; ++text) {
    if (*text == '&') {
      if (text[1] != '&') continue;
      ++text;
    }
    out[used++] = *text;
  }
  out[used] = '\0';
}

void WriteCaptionLine(int number) {
  char caption[kPathSize];
  LabelText(number, caption, sizeof caption);
  WriteTerminalText("\n");
  WriteTerminalText(caption);
  WriteTerminalText("\n");
}

}  // namespace lbx
