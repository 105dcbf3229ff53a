// Page blocks through anonymous mappings.
#include "platform/Memory.h"

#include <sys/mman.h>

#include <cstdint>

namespace lbx::platform {

namespace {

constexpr std::size_t kLargePage = std::size_t{2} << 20;

}  // namespace

void* AllocatePages(std::size_t size) {
  if (size == 0) return nullptr;
  if (size < kLargePage) {
    void* block = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return block == MAP_FAILED ? nullptr : block;
  }
  // Large pages need a 2 MiB boundary: map one large page more, keep the
  // aligned part and give back the rest.
  const std::size_t span = size + kLargePage;
  void* mapped = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) return nullptr;
  const auto start = reinterpret_cast<std::uintptr_t>(mapped);
  const std::uintptr_t aligned = (start + kLargePage - 1) & ~(std::uintptr_t{kLargePage} - 1);
  if (aligned != start) munmap(mapped, aligned - start);
  const std::uintptr_t end = start + span;
  const std::uintptr_t used = aligned + size;
  if (end != used) munmap(reinterpret_cast<void*>(used), end - used);
  // Only advice: where the system offers no large pages the block is as good.
  madvise(reinterpret_cast<void*>(aligned), size, MADV_HUGEPAGE);
  return reinterpret_cast<void*>(aligned);
}

void FreePages(void* block, std::size_t size) {
  if (block != nullptr) munmap(block, size);
}

}  // namespace lbx::platform
