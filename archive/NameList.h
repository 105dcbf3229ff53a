// Lists of names that pass in and out of a pass: masks (kind 0) that select
// entries, and listed entries (kind 1) that a listing pass fills. A list
// belongs to whoever created it and is released with DestroyNameList.
#pragma once

#include <cstdint>

#include "archive/EntryRecord.h"
#include "startup/ResultCode.h"

namespace lbx {

inline constexpr std::uint32_t kNameListMasks = 0;
inline constexpr std::uint32_t kNameListEntries = 1;

struct NameListNode {
  NameListNode* next;
  EntryRecord* item;   // kind 0: only name is set; kind 1: a copy of the entry
};

struct NameList {
  NameListNode* head;
  NameListNode* tail;
  std::uint32_t count;
  std::uint32_t kind;
  void (*releaseItem)(EntryRecord* item);  // by kind
};

// A new empty list; null with *failure set to 28008 for an unknown kind or
// 28003 when memory runs out.
NameList* CreateNameList(std::uint32_t kind, ResultCode* failure);
// Appends an item holding a copy of text (at most 271 characters): 0 or 28003,
// in which case nothing is appended.
ResultCode AppendName(NameList* list, const char* text);
// Appends a copy of entry that owns a copy of its name and takes over its
// comment (entry.comment is null afterwards): 0 or 28003 (the comment then
// stays with entry).
ResultCode AppendEntryCopy(NameList* list, EntryRecord& entry);
// Releases every item by the list's kind, every node and the list; null is ignored.
void DestroyNameList(NameList* list);

}  // namespace lbx
