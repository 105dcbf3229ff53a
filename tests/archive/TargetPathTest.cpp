// Target paths of entries and the check that keeps them inside the target folder.
#include "archive/TargetPath.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "ArchiveTestSupport.h"

namespace lbx {
namespace {

using archivetest::ScratchFolder;

std::string Target(const char* name, const char* folder, const char* basePath, bool storedPaths, int* clean = nullptr) {
  char out[272];
  int result = BuildTargetPath(name, folder, basePath, storedPaths, out, sizeof(out));
  if (clean != nullptr) *clean = result;
  return out;
}

TEST(BuildTargetPathTest, Table) {
  struct Case {
    const char* name;
    const char* folder;
    const char* basePath;
    bool storedPaths;
    const char* expected;
    int clean;
  } cases[] = {
      {"a\\b.txt", "C:\\t\\", "", true, "C:\\t\\a\\b.txt", 1},
      {"a\\b.txt", "C:\\t\\", "", false, "C:\\t\\b.txt", 1},
      {"a/b.txt", "C:\\t\\", "", true, "C:\\t\\a\\b.txt", 1},
      {"\\a.txt", "C:\\t\\", "", true, "C:\\t\\a.txt", 1},
      {"base\\sub\\f", "C:\\t\\", "base", true, "C:\\t\\sub\\f", 1},
      {"other\\f", "C:\\t\\", "base", true, "C:\\t\\other\\f", 1},
      {"Base\\f", "C:\\t\\", "base", true, "C:\\t\\Base\\f", 1},  // base path matching is case-sensitive
      {"base", "C:\\t\\", "base", true, "C:\\t\\", 1},             // the whole name was the base path
      {"b", "C:\\t\\", "longer", true, "C:\\t\\b", 1},
      {"*x?y", "C:\\t\\", "", true, "C:\\t\\_x_y", 0},
      {"x", "", "", true, "x", 1},
      {"*x", "", "", true, "*x", 1},                               // the first character stays
  };
  for (const Case& c : cases) {
    int clean = -1;
    EXPECT_EQ(Target(c.name, c.folder, c.basePath, c.storedPaths, &clean), c.expected) << c.name;
    EXPECT_EQ(clean, c.clean) << c.name;
  }
}

TEST(TargetContainment, StepsUpwardsAndAbsoluteNamesAreRefused) {
  struct Case {
    const char* folder;
    const char* target;
    bool inside;
  } cases[] = {
      {"C:\\t\\", "C:\\t\\a\\b", true},   {"C:\\t\\", "C:\\t\\..", false},
      {"C:\\t\\", "C:\\t\\a\\..\\b", false}, {"C:\\t\\", "C:\\t\\a\\...", false},
      {"C:\\t\\", "C:\\t\\.. ", false},    {"C:\\t\\", "C:\\t\\. .", false},
      {"C:\\t\\", "C:\\t\\.", true},       {"C:\\t\\", "C:\\t\\..a", true},
      {"C:\\t\\", "C:\\t\\a..", true},     {"C:\\t\\", "C:\\t\\", true},
      {"", "a\\b", true},                  {"", "\\a", false},
      {"", "C:a", false},                  {"", "..", false},
  };
  for (const Case& c : cases) EXPECT_EQ(TargetNameStaysInside(c.folder, c.target), c.inside) << c.target;
}

// Windows opens these names as devices, wherever they stand in the path and
// whatever follows them; the same rules hold on every build.
TEST(TargetContainment, DeviceNamesAreRefused) {
  struct Case {
    const char* rest;
    bool inside;
  } cases[] = {
      {"CON", false},          {"con", false},          {"Prn", false},          {"aux", false},
      {"NUL", false},          {"COM1", false},         {"com9", false},         {"LPT1", false},
      {"lpt9", false},         {"nul.txt", false},      {"CON.tar.gz", false},   {"aux.", false},
      {"con ", false},         {"NUL. .", false},       {"con .txt", false},     {"COM1:stream", false},
      {"a\\CON\\f.txt", false}, {"prn\\f", false},      {"a\\b\\lpt3.log", false},
      {"COM0", true},          {"LPT10", true},         {"COM", true},           {"CONS", true},
      {"CONSOLE.txt", true},   {"NULL", true},          {"xnul", true},          {" con", true},
      {"a.con", true},         {"my con\\f", true},     {"COMA", true},          {"LPT", true},
  };
  for (const Case& c : cases) {
    const std::string target = std::string("C:\\t\\") + c.rest;
    EXPECT_EQ(TargetNameStaysInside("C:\\t\\", target.c_str()), c.inside) << c.rest;
  }
  // The target folder is the caller's choice; only what lies below it counts.
  EXPECT_TRUE(TargetNameStaysInside("C:\\con\\", "C:\\con\\f.txt"));
}

// Links are made with the standard library; a system that does not let this
// user make them (Windows without the right) skips the test.
bool MakeLink(const std::string& target, const std::string& link, bool folder) {
  std::error_code error;
  std::string t = target;
  std::string l = link;
#ifndef _WIN32
  for (char& ch : t) if (ch == '\\') ch = '/';
  for (char& ch : l) if (ch == '\\') ch = '/';
#endif
  if (folder) {
    std::filesystem::create_directory_symlink(t, l, error);
  } else {
    std::filesystem::create_symlink(t, l, error);
  }
  return !error;
}

TEST(TargetContainment, ExistingLinksBelowTheTargetFolderAreRefused) {
  ScratchFolder scratch;
  ASSERT_TRUE(scratch.Ok());
  const std::string target = scratch / "target";
  const std::string outside = scratch / "outside";
  ASSERT_TRUE(platform::CreateDirectory(target.c_str()));
  ASSERT_TRUE(platform::CreateDirectory(outside.c_str()));
  ASSERT_TRUE(platform::CreateDirectory((target + "\\real").c_str()));
  if (!MakeLink(outside, target + "\\link", true)) GTEST_SKIP() << "no symbolic links here";
  ASSERT_TRUE(MakeLink(outside + "\\gone", target + "\\dangling", false));
  ASSERT_TRUE(platform::IsSymbolicLink((target + "\\link").c_str()));
  ASSERT_FALSE(platform::IsSymbolicLink((target + "\\real").c_str()));
  const std::string folder = target + "\\";
  struct Case {
    std::string path;
    bool inside;
  } cases[] = {
      {folder + "real\\f.txt", true},       {folder + "new\\deeper\\f.txt", true},
      {folder + "link", false},             {folder + "link\\f.txt", false},
      {folder + "link\\sub\\f.txt", false}, {folder + "dangling", false},
  };
  for (const Case& c : cases) EXPECT_EQ(TargetStaysInside(folder.c_str(), c.path.c_str()), c.inside) << c.path;
  // The target folder itself may be a link: it is the caller's choice.
  const std::string viaLink = target + "\\link\\";
  EXPECT_TRUE(TargetStaysInside(viaLink.c_str(), (viaLink + "f.txt").c_str()));
}

}  // namespace
}  // namespace lbx
