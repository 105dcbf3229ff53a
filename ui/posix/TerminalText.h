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

}  // namespace lbx
