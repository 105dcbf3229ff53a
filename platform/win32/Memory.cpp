// Page blocks through VirtualAlloc, which commits zeroed pages on first touch.
#include "platform/Memory.h"

#include "platform/win32/Win32Api.h"

namespace lbx::platform {

void* AllocatePages(std::size_t size) {
  if (size == 0) return nullptr;
  return VirtualAlloc(nullptr, size, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
}

void FreePages(void* block, std::size_t /*size*/) {
  if (block != nullptr) VirtualFree(block, 0, MEM_RELEASE);
}

}  // namespace lbx::platform
