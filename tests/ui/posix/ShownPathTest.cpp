// Paths of the stub as the Linux terminal shows them and takes them back.
#include <gtest/gtest.h>

#include <string>

#include "ui/posix/TerminalText.h"

namespace lbx {
namespace {

TEST(ShownPathTest, StubPathsReadTheLinuxWay) {
  const struct {
    const char* path;
    const char* shown;
  } cases[] = {
      {"\\home\\user\\demo", "/home/user/demo"},
      {"\\tmp\\volumes\\", "/tmp/volumes/"},
      {"C:\\Program Files\\demo", "/Program Files/demo"},  // every drive is the one file system
      {"c:relative\\x", "relative/x"},
      {"\\\\server\\share\\x", "/server/share/x"},
      {"docs\\notes.txt", "docs/notes.txt"},
      {"/already/linux", "/already/linux"},
      {"", ""},
  };
  for (const auto& c : cases) {
    char out[272];
    ShownPath(c.path, out, sizeof out);
    EXPECT_EQ(std::string(out), c.shown) << c.path;
  }
  char small[5];
  ShownPath("\\home\\user", small, sizeof small);
  EXPECT_EQ(std::string(small), "/hom");
}

TEST(ShownPathTest, TypedPathsGoBackToTheStubsForm) {
  char typed[] = "/home/user/demo";
  TypedPath(typed);
  EXPECT_EQ(std::string(typed), "\\home\\user\\demo");
}

}  // namespace
}  // namespace lbx
