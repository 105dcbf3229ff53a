// The numbers of the language-table texts that the dialogs and their terminal
// counterparts show, named once for the whole user interface.
#pragma once

namespace lbx {

// These values are passed to LanguageText, LabelText and FormatLanguageText, so each must stay
// equal to its text's position in the language table.
inline constexpr int kTextOkButton = 0;
inline constexpr int kTextNoButton = 2;
inline constexpr int kTextCancelButton = 3;
inline constexpr int kTextExtract = 6;
inline constexpr int kTextInfoAbout = 7;
inline constexpr int kTextHelpButton = 8;
inline constexpr int kTextBrowse = 9;
inline constexpr int kTextOverwrite = 11;
// A format: its argument is the file name part of the program to run.
inline constexpr int kTextRunWhenDone = 12;
inline constexpr int kTextExplanation = 14;
inline constexpr int kTextHelpText = 15;
inline constexpr int kTextReplaceCaption = 16;
inline constexpr int kTextAlreadyContains = 17;
inline constexpr int kTextReplaceExisting = 18;
inline constexpr int kTextWithThisOne = 19;
// This text and the next are copied into bytesFormat and kbFormat before file sizes are shown.
inline constexpr int kTextSizeBytes = 20;
inline constexpr int kTextSizeKb = 21;
inline constexpr int kTextYesToAll = 22;
inline constexpr int kTextPasswordCaption = 23;
inline constexpr int kTextFilePassword = 24;
inline constexpr int kTextArchivePassword = 25;
inline constexpr int kTextPasswordLabel = 26;
inline constexpr int kTextDiskCaption = 27;
// Takes the disk number as unsigned, then the old folder, in that order.
inline constexpr int kTextDiskPrompt = 28;
inline constexpr int kTextChooseFolder = 30;
inline constexpr int kTextBrokenSignature = 33;
// Its four strings are, in order, program file name, date, time and signer.
inline constexpr int kTextValidSignature = 34;
inline constexpr int kTextAbout = 47;
inline constexpr int kTextFolderLabel = 49;
inline constexpr int kTextInformation = 50;
inline constexpr int kTextHelpCaption = 51;
inline constexpr int kTextCaption = 52;
inline constexpr int kTextSignatureCaption = 53;

}  // namespace lbx
