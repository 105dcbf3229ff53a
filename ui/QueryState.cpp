/*
 * Holds the shared question state and the pure decisions around it: the callbacks fill
 * gQueryState, a dialog edits it, and these functions turn the outcome into a reply.
 */
#include "ui/QueryState.h"

#include <cstring>

#include "startup/BoundedText.h"

namespace lbx {

QueryState gQueryState;

bool FilePasswordNeedsPrompt(const char* remembered, const char* previous) {
  // A null previous counts as "", which cannot equal a non-empty remembered password, so that
  // password is reused without asking.
  return remembered[0] == '\0' || std::strcmp(remembered, previous != nullptr ? previous : "") == 0;
}

void CompleteDiskFolder(char* typed, const char* oldFolder) {
  if (CompareNoCase(typed, oldFolder) == 0) return;
  if (typed[0] == '\0') BoundedCopy(typed, kPathSize, oldFolder);
  // "d" becomes "d:\", now three characters, so the next test leaves it alone; "d:" gains only the
  // backslash.
  if (std::strlen(typed) == 1) BoundedAppend(typed, kPathSize, ":\\");
  if (std::strlen(typed) == 2) BoundedAppend(typed, kPathSize, "\\");
}

std::int32_t ReplaceReplyForButton(int button, bool* noReplacePrompt) {
  switch (button) {
    case kButtonOk:
      return 0;
    case kButtonNo:
      return 1;
    case kButtonCancel:
      return 2;
    case kButtonYesToAll:
      *noReplacePrompt = true;
      return 0;
    default:
      return button;
  }
}

SizeDisplay SizeDisplayFor(std::uint64_t size) {
  if (size >= 1024) return SizeDisplay{true, static_cast<std::int32_t>(size / 1024)};
  return SizeDisplay{false, static_cast<std::int32_t>(size)};
}

}  // namespace lbx
