// What the query callbacks remember between questions, and the rules by which
// they decide what to ask and what to reply. The rules are plain functions, so
// both builds test them without a window or a terminal.
#pragma once

#include <cstdint>

#include "platform/FileSystem.h"
#include "startup/PathHelpers.h"

namespace lbx {

inline constexpr std::uint32_t kPromptTextSize = 2048;
// Passwords reach the extractor cut to this size (at most 249 characters).
inline constexpr std::uint32_t kPasswordReplySize = 250;

struct QueryState {
  // The last passwords typed for an entry and for the archive directory.
  // They stay as typed until the process ends.
  char rememberedFilePassword[kPathSize];
  char rememberedDirPassword[kPathSize];
  char promptFileName[kPathSize];
  char promptArchiveName[kPathSize];
  // The folder shown and edited by the next-volume question, its text, and
  // the number of the disk it asks for.
  char diskFolder[kPathSize];
  char diskPrompt[kPromptTextSize];
  std::uint32_t diskNumber;
  // The two files the replace question compares.
  platform::FindData existingEntry;
  platform::FindData newEntry;
  char bytesFormat[kPathSize];
  char kbFormat[kPathSize];
  // The text of the valid-signature message, written by the signature check.
  char signatureText[kPromptTextSize];
};

extern QueryState gQueryState;

// Button ids of the query dialogs.
inline constexpr int kButtonOk = 1;
inline constexpr int kButtonCancel = 2;
inline constexpr int kButtonNo = 7;
inline constexpr int kButtonYesToAll = 1108;

// An entry password is asked when none is remembered, or when the remembered
// one is the one the extractor just tried (it asks again only after a failure).
bool FilePasswordNeedsPrompt(const char* remembered, const char* previous);

// The folder typed for a missing volume, completed: when it differs from the
// suggested oldFolder (without regard to case), an empty one becomes oldFolder,
// a single character gets ":\" and two characters get "\" (a drive letter or a
// bare drive becomes its root). typed is a kPathSize buffer.
void CompleteDiskFolder(char* typed, const char* oldFolder);

// The replace query's reply for the button that closed its dialog: 0
// overwrite, 1 skip, 2 cancel; "Yes to all" also sets *noReplacePrompt. Any
// other value (a dialog that could not be shown) is passed on unchanged.
std::int32_t ReplaceReplyForButton(int button, bool* noReplacePrompt);

// The size shown for a file of size bytes: from 1024 bytes on in KB (size /
// 1024, truncated) with kbFormat, below that in bytes with bytesFormat.
struct SizeDisplay {
  bool inKb;
  std::int32_t number;
};
SizeDisplay SizeDisplayFor(std::uint64_t size);

}  // namespace lbx
