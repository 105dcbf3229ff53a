// Message boxes on Linux: the text goes to standard error ("caption: text"), and
// a question is asked on the terminal. Without a terminal on standard input the
// question takes its default button, so unattended runs go on as after a box
// that was confirmed with Enter. The owner window has no meaning here.
#include "platform/MessageBox.h"

#include <unistd.h>

#include <cerrno>

#include "platform/Text.h"

namespace lbx::platform {
namespace {

constexpr std::uint32_t kButtonMask = 0x0F;
constexpr std::uint32_t kDefaultButtonMask = 0xF00;

struct Question {
  int firstId;
  int secondId;
  char firstKey;
  char secondKey;
  const char* prompt;  // the default button's key in capitals
};

// Writes text with its CR LF line ends (as the language texts have them) as LF.
void WriteText(const char* text) {
  char piece[256];
  std::size_t length = 0;
  for (; *text != '\0'; ++text) {
    if (text[0] == '\r' && text[1] == '\n') continue;
    piece[length++] = *text;
    if (length + 1 == sizeof(piece)) {
      piece[length] = '\0';
      WriteStandardError(piece);
      length = 0;
    }
  }
  piece[length] = '\0';
  WriteStandardError(piece);
}

// Reads one line from standard input; false at its end. Byte by byte, so that
// nothing after the answer is taken from the terminal.
bool ReadAnswer(char* first) {
  *first = '\0';
  for (;;) {
    char c = 0;
    const ssize_t got = ::read(STDIN_FILENO, &c, 1);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    if (c == '\n') return true;
    if (*first == '\0' && c != ' ' && c != '\t' && c != '\r') *first = c;
  }
}

int Ask(const Question& question, bool secondIsDefault) {
  const int defaultId = secondIsDefault ? question.secondId : question.firstId;
  if (::isatty(STDIN_FILENO) == 0) {
    WriteStandardError("\n");
    return defaultId;
  }
  for (;;) {
    WriteStandardError(question.prompt);
    char answer = 0;
    if (!ReadAnswer(&answer)) {
      WriteStandardError("\n");
      return defaultId;
    }
    if (answer >= 'A' && answer <= 'Z') answer = static_cast<char>(answer - 'A' + 'a');
    if (answer == '\0') return defaultId;
    if (answer == question.firstKey) return question.firstId;
    if (answer == question.secondKey) return question.secondId;
  }
}

}  // namespace

int MessageBox(WindowHandle /*owner*/, const char* text, const char* caption, std::uint32_t type) {
  if (caption != nullptr) {
    WriteText(caption);
    WriteStandardError(": ");
  }
  WriteText(text != nullptr ? text : "");
  const bool secondIsDefault = (type & kDefaultButtonMask) == kMbDefaultButton2;
  switch (type & kButtonMask) {
    case kMbYesNo:
      return Ask(Question{kIdYes, kIdNo, 'y', 'n', secondIsDefault ? " [y/N] " : " [Y/n] "},
                 secondIsDefault);
    case kMbOkCancel:
      return Ask(Question{kIdOk, kIdCancel, 'o', 'c', secondIsDefault ? " [o/C] " : " [O/c] "},
                 secondIsDefault);
    default:
      // OK, and every button set lbx does not use, is a message to read.
      WriteStandardError("\n");
      return kIdOk;
  }
}

}  // namespace lbx::platform
