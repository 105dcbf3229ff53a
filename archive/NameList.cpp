/*
 * Builds and releases singly linked lists whose items are heap-allocated entry records.
 * CreateNameList picks the release function that DestroyNameList later runs on the items, so the
 * kind must suit what the append functions put in. Both append functions build the item first and
 * link it last, which leaves the list unchanged when memory runs out.
 */
#include "archive/NameList.h"

#include <cstring>
#include <new>

#include "startup/BoundedText.h"
#include "startup/PathHelpers.h"

namespace lbx {

namespace {

void ReleaseMask(EntryRecord* item) {
  delete[] item->name;
  delete item;
}

void ReleaseListedEntry(EntryRecord* item) {
  delete[] item->name;
  delete[] item->comment;
  delete item;
}

// A zeroed item with a 272-byte name buffer holding a copy of text.
EntryRecord* NewItem(const char* text) {
  EntryRecord* item = new (std::nothrow) EntryRecord{};
  if (item == nullptr) return nullptr;
  item->name = new (std::nothrow) char[kPathSize]();
  if (item->name == nullptr) {
    delete item;
    return nullptr;
  }
  BoundedCopy(item->name, kPathSize, text != nullptr ? text : "");
  return item;
}

// Appends at the tail, so items keep the order in which they were added. On false the list is
// untouched and the caller still owns item.
bool Link(NameList* list, EntryRecord* item) {
  NameListNode* node = new (std::nothrow) NameListNode{nullptr, item};
  if (node == nullptr) return false;
  if (list->tail != nullptr) {
    list->tail->next = node;
  } else {
    list->head = node;
  }
  list->tail = node;
  ++list->count;
  return true;
}

}  // namespace

NameList* CreateNameList(std::uint32_t kind, ResultCode* failure) {
  if (kind != kNameListMasks && kind != kNameListEntries) {
    *failure = kResultInvalidArgument;
    return nullptr;
  }
  NameList* list = new (std::nothrow) NameList{};
  if (list == nullptr) {
    *failure = kResultNoMemory;
    return nullptr;
  }
  list->kind = kind;
  list->releaseItem = kind == kNameListMasks ? &ReleaseMask : &ReleaseListedEntry;
  *failure = kResultOk;
  return list;
}

ResultCode AppendName(NameList* list, const char* text) {
  if (list == nullptr) return kResultInvalidArgument;
  EntryRecord* item = NewItem(text);
  if (item == nullptr) return kResultNoMemory;
  if (!Link(list, item)) {
    // NewItem zeroed the comment pointer, so this release also fits an item that has only a name.
    ReleaseListedEntry(item);
    return kResultNoMemory;
  }
  return kResultOk;
}

ResultCode AppendEntryCopy(NameList* list, EntryRecord& entry) {
  if (list == nullptr) return kResultInvalidArgument;
  EntryRecord* item = NewItem(entry.name);
  if (item == nullptr) return kResultNoMemory;
  // The assignment below replaces item's name pointer with the caller's, so the new buffer is kept
  // aside and put back.
  char* name = item->name;
  *item = entry;
  item->name = name;
  if (!Link(list, item)) {
    item->comment = nullptr;  // still owned by entry
    ReleaseListedEntry(item);
    return kResultNoMemory;
  }
  // The item owns the comment now; clearing the pointer keeps the caller from freeing it a second
  // time.
  entry.comment = nullptr;
  entry.commentLength = 0;
  return kResultOk;
}

void DestroyNameList(NameList* list) {
  if (list == nullptr) return;
  NameListNode* node = list->head;
  while (node != nullptr) {
    NameListNode* next = node->next;
    list->releaseItem(node->item);
    delete node;
    node = next;
  }
  delete list;
}

}  // namespace lbx
