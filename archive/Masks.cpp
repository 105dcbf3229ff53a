/*
 * Decides which entries a pass handles. IsSelected upper-cases a copy of the entry name and takes
 * it through MatchesMaskList, first with the masks and then with the excludes, before PassesFilter
 * looks at the entry's other fields. MatchesMaskList splits name and mask into a name part and a
 * folder part and leaves the name parts to MatchWildcard. PrepareFilterArea must have filled the
 * area before PassesFilter reads it, because the attribute test uses the derived mask.
 */
#include "archive/Masks.h"

#include <cstring>

#include "startup/BoundedText.h"
#include "startup/PathHelpers.h"

namespace lbx {

int MatchWildcard(const char* name, const char* pattern) {
  // Characters that stand for themselves or '?' are walked in a loop; only a
  // '*' recurses, once per candidate position of the character after it.
  for (;;) {
    // Tested at each step, not just at the start, so a longer pattern may end this way too:
    // READ*.* matches README although that name has no dot.
    if (std::strcmp(pattern, "*.*") == 0) return 1;
    if (pattern[0] == '*' && pattern[1] == '\0') return 1;
    if (pattern[0] == '\0') return name[0] == '\0' ? 1 : 0;
    if (pattern[0] == '*') break;
    if (name[0] == '\0') return 0;
    if (pattern[0] != '?' && pattern[0] != name[0]) return 0;
    ++name;
    ++pattern;
  }
  // The pattern goes on after the '*' here, so pattern + 2 stays within its text. For A.B.TXT and
  // *.TXT the first dot leaves B.TXT against TXT, which fails; the second leaves TXT against TXT,
  // which matches.
  const char c = pattern[1];
  for (const char* at = name; *at != '\0'; ++at) {
    if ((*at == c || c == '?') && MatchWildcard(at + 1, pattern + 2)) return 1;
  }
  return 0;
}

namespace {

// The name part and the folder part (after any root) of an upper-cased text.
void SplitName(const char* text, char* namePart, char* folderPart) {
  CopyFileNamePart(text, namePart, kPathSize);
  char folder[kPathSize];
  CopyDirectoryPart(text, folder, kPathSize);
  GetPathAfterRoot(folder, folderPart, kPathSize);
}

}  // namespace

int MatchesMaskList(const char* upperName, const NameList* masks) {
  // A missing list matches nothing, so without masks no entry is selected.
  if (masks == nullptr) return 0;
  char namePart[kPathSize];
  char nameFolder[kPathSize];
  SplitName(upperName, namePart, nameFolder);
  for (const NameListNode* node = masks->head; node != nullptr; node = node->next) {
    char mask[kPathSize];
    BoundedCopy(mask, kPathSize, node->item->name);
    UpperCase(mask);
    char maskName[kPathSize];
    char maskFolder[kPathSize];
    SplitName(mask, maskName, maskFolder);
    if (!MatchWildcard(namePart, maskName)) continue;
    if (maskName[0] == '*') {
      // Comparing just the length of the mask's folder is what lets deeper folders through.
      std::size_t length = std::strlen(maskFolder);
      if (length == 0 || std::strncmp(nameFolder, maskFolder, length) == 0) return 1;
    } else if (std::strcmp(nameFolder, maskFolder) == 0) {
      return 1;
    }
  }
  return 0;
}

void PrepareFilterArea(FilterArea* area, const EntryFilter* filter) {
  std::memset(area, 0, sizeof(*area));
  // The zeroed area has no bit set in filterTests, so PassesFilter accepts every entry with it.
  if (filter == nullptr) return;
  std::memcpy(&area->filter, filter, sizeof(EntryFilter));
  struct WantBit {
    std::uint32_t EntryFilter::*field;
    std::uint32_t bit;
  };
  static constexpr WantBit kWants[] = {
      {&EntryFilter::wantArchive, 0x0020},    {&EntryFilter::wantReadOnly, 0x0001},
      {&EntryFilter::wantSystem, 0x0004},     {&EntryFilter::wantHidden, 0x0002},
      {&EntryFilter::wantCompressed, 0x0800}, {&EntryFilter::wantEncrypted, 0x4000},
      {&EntryFilter::wantOffline, 0x1000},    {&EntryFilter::wantReparsePoint, 0x0400},
      {&EntryFilter::wantSparse, 0x0200},     {&EntryFilter::wantTemporary, 0x0100},
  };
  std::uint32_t mask = 0;
  for (const WantBit& want : kWants) {
    // Only the value 1 asks for an attribute. With just wantArchive and wantReadOnly at 1 the mask
    // is 0x0021, and an entry then needs both bits.
    if (area->filter.*want.field == 1) mask |= want.bit;
  }
  area->attributeMask = mask;
  area->attributeMaskComplement = ~mask;
}

bool PassesFilter(const FilterArea& area, const EntryRecord& entry) {
  const EntryFilter& f = area.filter;
  const std::uint32_t tests = f.filterTests;
  const std::uint32_t date = entry.dosDateTime;
  const std::uint64_t size = entry.unpackedSize;
  const std::uint64_t smaller = f.smallerThan;
  const std::uint64_t larger = f.largerThan;
  if ((tests & kFilterAttributes) && (entry.attributes & area.attributeMask) != area.attributeMask) return false;
  if ((tests & kFilterOlderThan) && !(date < f.olderThan)) return false;
  if ((tests & kFilterNewerThan) && !(date > f.newerThan)) return false;
  // In the range tests the limits trade places: olderThan is the lower end and newerThan the
  // upper, both excluded.
  if ((tests & kFilterDateBetween) && !(f.olderThan < date && date < f.newerThan)) return false;
  if ((tests & kFilterSmallerThan) && !(size < smaller)) return false;
  if ((tests & kFilterLargerThan) && !(size > larger)) return false;
  // With smallerThan 100 and largerThan 200, sizes 101 to 199 pass.
  if ((tests & kFilterSizeBetween) && !(smaller < size && size < larger)) return false;
  return true;
}

int IsSelected(const EntryRecord& entry, const NameList* masks, const NameList* excludes,
               const FilterArea* filter) {
  char name[kPathSize];
  BoundedCopy(name, kPathSize, entry.name != nullptr ? entry.name : "");
  UpperCase(name);
  if (!MatchesMaskList(name, masks)) return 0;
  if (excludes != nullptr && MatchesMaskList(name, excludes)) return 0;
  if (filter != nullptr && !PassesFilter(*filter, entry)) return 0;
  return 1;
}

}  // namespace lbx
