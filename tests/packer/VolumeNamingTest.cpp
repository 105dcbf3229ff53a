#include "packer/VolumeNaming.h"

#include <gtest/gtest.h>

namespace lbx {
namespace {

TEST(VolumeNaming, NumberedExtensionsAfterTheFirstName) {
  const struct {
    const char* first;
    std::uint32_t counter;
    const char* expected;
  } cases[] = {
      {"C:\\out\\set.lbx", 0, "C:\\out\\set.lbx"},
      {"C:\\out\\set.lbx", 1, "C:\\out\\set.001"},
      {"C:\\out\\set.lbx", 9, "C:\\out\\set.009"},
      {"C:\\out\\set.lbx", 10, "C:\\out\\set.010"},
      {"C:\\out\\set.lbx", 99, "C:\\out\\set.099"},
      {"C:\\out\\set.lbx", 100, "C:\\out\\set.100"},
      {"C:\\out\\set.lbx", 999, "C:\\out\\set.999"},
      {"C:\\out\\set.lbx", 1000, "C:\\out\\set.1000"},
      {"set", 1, "set.001"},                           // no extension: appended
      {"set.tar.lbx", 2, "set.tar.002"},               // only the last extension goes
      {"C:\\v1.2\\set", 3, "C:\\v1.2\\set.003"},       // a dot in a folder is no extension
      {"C:set.exe", 1, "C:set.001"},                   // drive-relative name
  };
  for (const auto& c : cases) {
    EXPECT_EQ(VolumePath(c.first, c.counter), c.expected) << c.first << " #" << c.counter;
  }
}

}  // namespace
}  // namespace lbx
