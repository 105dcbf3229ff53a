// Selection of entries: wildcard masks with their folder rules, exclude masks,
// and the filter on attributes, dates and sizes.
#pragma once

#include <cstdint>

#include "archive/ArchiveRecords.h"
#include "archive/EntryRecord.h"
#include "archive/NameList.h"

namespace lbx {

// Recursive wildcard match, case-sensitive (callers upper-case both sides).
// "*.*" and "*" match every name, also the empty one; '?' is exactly one
// character; the character after a '*' is looked for literally (so a second
// '*' stands for the character '*'). Returns 1 or 0.
int MatchWildcard(const char* name, const char* pattern);

// Whether an upper-cased entry name matches a mask of the list (first match
// decides). A mask whose name part begins with '*' works in its folder and all
// folders below it (without a folder: everywhere); any other mask works in
// exactly its folder (without one: only at the top level).
int MatchesMaskList(const char* upperName, const NameList* masks);

// The extractor's copy of an installed filter with the attribute mask derived
// from its want fields (76 bytes, as the extractor keeps it).
struct FilterArea {
  EntryFilter filter;
  std::uint32_t attributeMask;
  std::uint32_t attributeMaskComplement;
};
static_assert(sizeof(FilterArea) == 76);

// Clears the area and, for a given filter, copies it and derives the mask.
void PrepareFilterArea(FilterArea* area, const EntryFilter* filter);
// True when the entry passes every test named in filterTests.
bool PassesFilter(const FilterArea& area, const EntryRecord& entry);

// 1 when the entry matches a mask, no exclude mask and the filter (either may
// be absent), else 0.
int IsSelected(const EntryRecord& entry, const NameList* masks, const NameList* excludes,
               const FilterArea* filter);

}  // namespace lbx
