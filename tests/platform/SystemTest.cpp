// The program's path, the well-known folders, the current folder and the Win32
// buffer conventions of these queries.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/FileSystem.h"
#include "platform/System.h"
#include "tests/platform/ScratchFolder.h"

namespace lbx::platform {
namespace {

using testing::ScratchFolder;
using testing::WriteWholeFile;

std::string Lower(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

TEST(ModuleFileName, NamesThisTestProgram) {
  char path[272];
  const std::uint32_t length = GetModuleFileName(path, sizeof(path));
  ASSERT_GT(length, 0u);
  ASSERT_LT(length, sizeof(path));
  EXPECT_EQ(std::strlen(path), length);
  const std::string name = Lower(path);
  EXPECT_NE(name.find("\\platform_tests"), std::string::npos) << path;
  EXPECT_EQ(name.find('/'), std::string::npos) << path;
  EXPECT_NE(GetFileAttributes(path), kInvalidAttributes);

  // Too small: cut, and the buffer's size comes back. (Whether the cut text is
  // terminated differs between Windows versions; the Linux layer terminates it.)
  char small[5];
  EXPECT_EQ(GetModuleFileName(small, sizeof(small)), sizeof(small));
  EXPECT_EQ(std::string(small, 4), std::string(path, 4));
#ifndef _WIN32
  EXPECT_EQ(small[4], '\0');
#endif
}

TEST(TempPath, IsAnExistingFolderWithTrailingBackslash) {
  char path[272];
  const std::uint32_t length = GetTempPath(sizeof(path), path);
  ASSERT_GT(length, 0u);
  ASSERT_LT(length, sizeof(path));
  EXPECT_EQ(path[length - 1], '\\');
  EXPECT_NE(GetFileAttributes(path) & kAttributeDirectory, 0u);
  // A buffer that is too small is left alone and the size needed comes back.
  char small[2] = {'x', 'x'};
  EXPECT_EQ(GetTempPath(sizeof(small), small), length + 1);
  EXPECT_EQ(small[0], 'x');
}

TEST(CurrentDirectory, SetAndGetRoundTrip) {
  char saved[272];
  ASSERT_GT(GetCurrentDirectory(sizeof(saved), saved), 0u);
  ScratchFolder folder;
  ASSERT_TRUE(SetCurrentDirectory(folder.Path().c_str()));
  char now[272];
  const std::uint32_t length = GetCurrentDirectory(sizeof(now), now);
  ASSERT_GT(length, 0u);
  EXPECT_EQ(Lower(now), Lower(folder.Path()));
  // A relative name now lands in the scratch folder.
  ASSERT_TRUE(WriteWholeFile("relative.txt", "r"));
  EXPECT_NE(GetFileAttributes((folder / "relative.txt").c_str()), kInvalidAttributes);
  EXPECT_EQ(GetCurrentDirectory(3, now), length + 1);
  EXPECT_FALSE(SetCurrentDirectory((folder / "missing").c_str()));
  EXPECT_EQ(GetLastError(), kErrorFileNotFound);
  EXPECT_FALSE(SetCurrentDirectory((folder / "relative.txt").c_str()));
  EXPECT_EQ(GetLastError(), kErrorNotADirectory);
  ASSERT_TRUE(SetCurrentDirectory(saved));
}

TEST(WellKnownFolders, WindowsAndSystemFoldersExist) {
  char windows[272];
  char system[272];
  const std::uint32_t windowsLength = GetWindowsDirectory(windows, sizeof(windows));
  const std::uint32_t systemLength = GetSystemDirectory(system, sizeof(system));
  ASSERT_GT(windowsLength, 0u);
  ASSERT_GT(systemLength, 0u);
  EXPECT_NE(GetFileAttributes(windows) & kAttributeDirectory, 0u);
  EXPECT_NE(GetFileAttributes(system) & kAttributeDirectory, 0u);
  // The system folder lies inside the Windows folder on both systems.
  EXPECT_EQ(Lower(system).rfind(Lower(windows) + "\\", 0), 0u) << system;
  char small[3];
  EXPECT_EQ(GetWindowsDirectory(small, sizeof(small)), windowsLength + 1);
}

TEST(LongPathName, ExistingPathsOnly) {
  ScratchFolder folder;
  const std::string name = folder / "a long file name.txt";
  ASSERT_TRUE(WriteWholeFile(name, "x"));
  char path[272];
  const std::uint32_t length = GetLongPathName(name.c_str(), path, sizeof(path));
  ASSERT_GT(length, 0u);
  EXPECT_EQ(Lower(path), Lower(name));
  EXPECT_EQ(GetLongPathName((folder / "missing.txt").c_str(), path, sizeof(path)), 0u);
  EXPECT_EQ(GetLastError(), kErrorFileNotFound);
}

}  // namespace
}  // namespace lbx::platform
