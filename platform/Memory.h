// Large zeroed blocks straight from the system, for decoder windows of up to
// 1 GiB: only the pages that are written cost memory, and on the Linux layer
// blocks of 2 MiB and more are offered large pages, which a decoder's
// scattered reads across its window need far fewer address translations for.
#pragma once

#include <cstddef>

namespace lbx::platform {

// A zeroed block of `size` bytes (more than 0), or null when the system has no
// room. The block is released with FreePages and the same size.
void* AllocatePages(std::size_t size);
void FreePages(void* block, std::size_t size);

}  // namespace lbx::platform
