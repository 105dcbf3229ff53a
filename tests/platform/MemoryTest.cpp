// Page blocks: zeroed, writable over their whole size, below and above the
// large-page size (where the Linux layer aligns and trims its mapping).
#include "platform/Memory.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>

namespace lbx::platform {
namespace {

TEST(MemoryTest, BlocksAreZeroedAndWritableEndToEnd) {
  for (const std::size_t size : {std::size_t{100}, std::size_t{32} << 10, (std::size_t{2} << 20) - 1,
                                 std::size_t{2} << 20, (std::size_t{8} << 20) + 4096}) {
    SCOPED_TRACE(size);
    auto* block = static_cast<std::uint8_t*>(AllocatePages(size));
    ASSERT_NE(block, nullptr);
    for (std::size_t i = 0; i < size; i += 4093) ASSERT_EQ(block[i], 0);
    ASSERT_EQ(block[size - 1], 0);
    block[0] = 1;
    block[size / 2] = 2;
    block[size - 1] = 3;
    EXPECT_EQ(block[0] + block[size / 2] + block[size - 1], 6);
    FreePages(block, size);
  }
}

TEST(MemoryTest, NothingForAnEmptyBlock) {
  EXPECT_EQ(AllocatePages(0), nullptr);
  FreePages(nullptr, 0);  // harmless
}

}  // namespace
}  // namespace lbx::platform
