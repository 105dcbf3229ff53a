// Writing the dialogs' texts on the Linux terminal (standard error, where the
// message boxes go too), and the progress line between them.
#pragma once

#include <cstdint>

namespace lbx {

// Writes an ANSI text with its CR LF line ends (as the language texts have
// them) as LF. A progress line on the screen is ended first, so that the text
// starts on a line of its own.
void WriteTerminalText(const char* text);

// Language text number as a label: its mnemonic "&" removed ("&&" stays one "&").
void LabelText(int number, char* out, std::uint32_t size);

// An empty line, then the label of text number on a line of its own.
void WriteCaptionLine(int number);

// Ends the progress line, when one is on the screen, with a line break.
void EndProgressLine();

// A path of the stub ("\home\user\demo", perhaps "X:\..." or "\\server\...")
// in the form a Linux user reads and types ("/home/user/demo"), by the rules
// the platform layer opens it with: every drive is the one file system, a
// server is a folder below the root.
void ShownPath(const char* path, char* out, std::uint32_t size);

// A path typed at the terminal, back in the stub's form (slashes become
// backslashes), in place.
void TypedPath(char* path);

// Reads the answer to a question (standard input is a terminal). False when
// the question ends as Cancel would end it: at the end of the input, or on
// Ctrl+C, whenever it was pressed since the dialog began.
bool ReadAnswer(char* out, std::uint32_t size, bool echo);

// A checked checkbox as the question "label [Y/n]": an empty answer, and no
// terminal at all, keep it checked. False on Cancel (see ReadAnswer).
bool AskCheckbox(const char* label, bool* checked);

}  // namespace lbx
