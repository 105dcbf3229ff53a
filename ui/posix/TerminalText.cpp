#include "ui/posix/TerminalText.h"

#include "platform/Console.h"
#include "platform/Terminal.h"
#include "platform/Text.h"
#include "startup/LanguageTable.h"
#include "startup/PathHelpers.h"

namespace lbx {

void WriteTerminalText(const char* text) {
  // Ends a progress line still on display, so this text starts on a line of its own.
  EndProgressLine();
  char piece[256];
  std::uint32_t length = 0;
  for (; *text != '\0'; ++text) {
    // Drops the CR of a CR LF pair; a lone CR is written as it is.
    if (text[0] == '\r' && text[1] == '\n') continue;
    piece[length++] = *text;
    // At 255 characters the piece is written out, leaving the last byte for the terminator.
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
      // "&Yes" becomes "Yes", while "A && B" becomes "A & B".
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

void ShownPath(const char* path, char* out, std::uint32_t size) {
  if (size == 0) return;
  auto isSeparator = [](char c) { return c == '\\' || c == '/'; };
  const bool letter = (path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z');
  if (letter && path[1] == ':') path += 2;
  // "\\server\share" is the folder "/server/share".
  if (isSeparator(path[0]) && isSeparator(path[1])) ++path;
  std::uint32_t used = 0;
  for (; *path != '\0' && used + 1 < size; ++path) out[used++] = isSeparator(*path) ? '/' : *path;
  out[used] = '\0';
}

void TypedPath(char* path) { SlashesToBackslashes(path); }

bool ReadAnswer(char* out, std::uint32_t size, bool echo) {
  // Any outcome other than a complete line is false, which the callers treat as Cancel.
  return platform::ReadTerminalLine(out, size, echo) == platform::TerminalRead::Line;
}

bool AskCheckbox(const char* label, bool* checked) {
  for (;;) {
    WriteTerminalText(label);
    WriteTerminalText(" [Y/n] ");
    if (!platform::StandardInputIsTerminal()) {
      WriteTerminalText("\n");
      *checked = true;
      return true;
    }
    char answer[kPathSize];
    if (!ReadAnswer(answer, sizeof answer, true)) return false;
    const char first = answer[0];
    if (first == '\0' || ((first == 'y' || first == 'Y') && answer[1] == '\0')) {
      *checked = true;
      return true;
    }
    // Anything else falls through and asks again, with *checked untouched.
    if ((first == 'n' || first == 'N') && answer[1] == '\0') {
      *checked = false;
      return true;
    }
  }
}

}  // namespace lbx
