// The query dialogs behind the four query callbacks and the signature
// check, one runner per dialog.
// Each shows its question owned by gSession.mainWindow (none in silent mode),
// reads and writes gQueryState, and returns the id of the button that closed
// it (kButtonOk, kButtonCancel; the replace question also kButtonNo and
// kButtonYesToAll). Windows shows the dialogs 5010 to 5014; one that cannot
// be created at all answers kButtonCancel, so the pass stops instead of going
// on with an answer nobody gave. Linux asks on the terminal.
#pragma once

namespace lbx {

// 5011: asks for the password of gQueryState.promptFileName; OK stores the
// typed text in rememberedFilePassword.
int RunFilePasswordDialog();
// 5012: the same for the archive directory (promptArchiveName, rememberedDirPassword).
int RunArchivePasswordDialog();
// 5013: shows diskPrompt and lets the user edit diskFolder; OK stores it.
int RunNextVolumeDialog();
// 5014: compares existingEntry with newEntry.
int RunReplaceDialog();
// 5010: shows signatureText (a valid digital signature); the result is not used.
int RunSignatureDialog();

// A question that only the person at the package can answer (a password, a
// volume folder, whether to replace a file, the information question, a broken
// signature) when the package was started with switches but not silent and
// nobody can answer: on Linux, standard input is no terminal. Then it says so,
// cancels the run (28001, exit code 9) and returns true; the caller replies as
// Cancel would. Without switches, and always on Windows, false: the question
// is put as before.
bool EndUnansweredQuestion(int captionText);

}  // namespace lbx
