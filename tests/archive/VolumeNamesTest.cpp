// The reader's names for the volumes that follow the first file, beside the
// writer's own rule.
#include "archive/Volumes.h"

#include <gtest/gtest.h>

#include <string>

#include "packer/VolumeNaming.h"

namespace lbx {
namespace {

std::string Next(const std::string& path, std::uint32_t counter) {
  char out[272];
  MakeVolumeName(path.c_str(), counter, out);
  return out;
}

TEST(VolumeNames, CounterDigitsAndExtensions) {
  struct Case {
    const char* path;
    std::uint32_t counter;
    const char* expected;
  } cases[] = {
      {"C:\\d\\set.lbx", 1, "C:\\d\\set.001"},   {"C:\\d\\set.008", 9, "C:\\d\\set.009"},
      {"C:\\d\\set.009", 10, "C:\\d\\set.010"},  {"C:\\d\\set.098", 99, "C:\\d\\set.099"},
      {"C:\\d\\set.099", 100, "C:\\d\\set.100"}, {"set.999", 1000, "set.1000"},
      {"C:\\d\\archive", 1, "C:\\d\\archive.001"},   // no extension: appended
      {"C:\\d.x\\archive", 1, "C:\\d.x\\archive.001"},  // a dot in a folder is no extension
      {"setup.exe", 2, "setup.002"},
  };
  for (const Case& c : cases) EXPECT_EQ(Next(c.path, c.counter), c.expected) << c.path << " " << c.counter;
}

TEST(VolumeNames, AgreeWithTheWriter) {
  for (const char* first : {"C:\\a\\set.lbx", "plain", "d.x\\pkg.exe"}) {
    std::string path = first;
    for (std::uint32_t counter = 1; counter <= 1100; ++counter) {
      path = Next(path, counter);
      ASSERT_EQ(path, VolumePath(first, counter)) << first << " " << counter;
    }
  }
}

}  // namespace
}  // namespace lbx
