#include "startup/FolderMacros.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/Shell.h"
#include "platform/System.h"
#include "tests/startup/SettingsTestSupport.h"

namespace lbx {
namespace {

// The temporary folder is the one macro whose folder a test controls on both
// builds, so the expansion rules are checked with it.
class FolderMacrosTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(scratch_.Ok()); }
  test::ScratchTemp scratch_;
};

TEST_F(FolderMacrosTest, MacroAtTheStartIsExpandedInAnyCase) {
  struct Case {
    const char* text;
    const char* expected;  // "{temp}" stands for the temporary folder, which ends with "\"
  };
  const Case cases[] = {
      {"%Temp%", "{temp}"},
      {"%temp%", "{temp}"},
      {"%TEMP%\\App", "{temp}App"},
      {"%Temp%\\\\\\App\\Sub", "{temp}App\\Sub"},
      {"%Temp%App", "{temp}App"},
      {"%tEmP%\\MiXed Case", "{temp}MiXed Case"},
      {"%Temp%\\a\\%Temp%", "{temp}a\\%Temp%"},
      {"x%Temp%", "x%Temp%"},
      {"\\%Temp%", "\\%Temp%"},
      {"%Foo%\\x", "%Foo%\\x"},
      {"%Temp", "%Temp"},
      {"C:\\Program Files\\App", "C:\\Program Files\\App"},
  };
  const std::string temp = scratch_.TempFolder();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    char out[272] = {};
    ASSERT_EQ(ExpandFolderMacro(c.text, out, sizeof(out)), 1);
    std::string expected = c.expected;
    if (expected.rfind("{temp}", 0) == 0) expected = temp + expected.substr(6);
    EXPECT_EQ(std::string(out), expected);
  }

  char untouched[272] = "before";
  EXPECT_EQ(ExpandFolderMacro("", untouched, sizeof(untouched)), 1);
  EXPECT_STREQ(untouched, "before");
}

// A 255-character folder text can grow past 255 characters; the path buffer
// (or a smaller output) bounds it.
TEST_F(FolderMacrosTest, ExpansionIsBoundedByThePathBuffer) {
  const std::string longTemp = scratch_.Root() + std::string(100, 'd') + "\\";
  test::SetTempFolderVariable(longTemp);
  const std::string text = "%Temp%\\" + std::string(248, 'n');
  ASSERT_EQ(text.size(), 255u);
  const std::string whole = longTemp + std::string(248, 'n');
  ASSERT_GT(whole.size(), 271u);

  char out[272];
  ASSERT_EQ(ExpandFolderMacro(text.c_str(), out, sizeof(out)), 1);
  EXPECT_EQ(std::string(out), whole.substr(0, 271));

  char small[20];
  ASSERT_EQ(ExpandFolderMacro(text.c_str(), small, sizeof(small)), 1);
  EXPECT_EQ(std::string(small), whole.substr(0, 19));
}

// A temporary folder that does not fit the path buffer counts as an empty
// folder: the macro still expands, to the rest of the text alone.
TEST_F(FolderMacrosTest, TemporaryFolderTooLongForThePathBufferIsEmpty) {
  test::SetTempFolderVariable(scratch_.Root() + std::string(300, 'd') + "\\");
  char out[272] = {};
  ASSERT_EQ(ExpandFolderMacro("%Temp%\\App", out, sizeof(out)), 1);
  EXPECT_STREQ(out, "App");
}

// Every macro of the table stands for a folder of this system.
TEST_F(FolderMacrosTest, EveryMacroNamesAFolder) {
  for (const FolderMacro& macro : FolderMacroTable) {
    SCOPED_TRACE(macro.name);
    char folder[272] = {};
    ASSERT_EQ(GetFolderById(macro.number, folder, sizeof(folder)), 1);
    ASSERT_NE(folder[0], '\0');
    std::string expected = folder;
    if (expected.back() != '\\') expected += '\\';
    expected += "Sub";
    char out[272] = {};
    ASSERT_EQ(ExpandFolderMacro((std::string(macro.name) + "\\Sub").c_str(), out, sizeof(out)), 1);
    EXPECT_EQ(std::string(out), expected);
  }
}

TEST_F(FolderMacrosTest, UnknownFolderNumberOrUnusableBufferFails) {
  char buffer[272] = "x";
  EXPECT_EQ(GetSpecialFolder(nullptr, 9999, buffer, sizeof(buffer)), 0);
  EXPECT_EQ(GetSpecialFolder(nullptr, platform::kCsidlAppData, nullptr, 272), 0);
  EXPECT_EQ(GetSpecialFolder(nullptr, platform::kCsidlAppData, buffer, 0), 0);
}

TEST_F(FolderMacrosTest, RegistryTextFallsBackToItsDefault) {
  char buffer[260] = "x";
  EXPECT_EQ(ReadRegistryText(platform::RegistryRoot::CurrentUser, "Software\\lbx-test-missing-key", "Value",
                             "C:\\Windows", buffer, sizeof(buffer)),
            0);
  EXPECT_STREQ(buffer, "C:\\Windows");
  EXPECT_EQ(ReadRegistryText(platform::RegistryRoot::CurrentUser, "Software\\lbx-test-missing-key", "Value",
                             nullptr, buffer, sizeof(buffer)),
            0);
  EXPECT_STREQ(buffer, "");
#ifdef _WIN32
  // The value the program-files fallback reads is there on every Windows.
  EXPECT_EQ(ReadRegistryText(platform::RegistryRoot::LocalMachine, "Software\\Microsoft\\Windows\\CurrentVersion",
                             "ProgramFilesDir", "unused", buffer, sizeof(buffer)),
            1);
  EXPECT_NE(std::string(buffer), "unused");
  EXPECT_NE(buffer[0], '\0');
#endif
}

#ifndef _WIN32
// Environment variables set for one test and restored after it.
class EnvironmentGuard {
 public:
  ~EnvironmentGuard() {
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
      if (it->had) {
        setenv(it->name.c_str(), it->value.c_str(), 1);
      } else {
        unsetenv(it->name.c_str());
      }
    }
  }
  void Set(const char* name, const char* value) {
    const char* old = std::getenv(name);
    saved_.push_back({name, old != nullptr, old != nullptr ? old : ""});
    if (value != nullptr) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }

 private:
  struct Saved {
    std::string name;
    bool had;
    std::string value;
  };
  std::vector<Saved> saved_;
};

std::string NativeOf(std::string path) {
  for (char& c : path) {
    if (c == '\\') c = '/';
  }
  return path;
}

std::string Folder(int number) {
  char buffer[272] = {};
  return GetSpecialFolder(nullptr, number, buffer, sizeof(buffer)) == 1 ? std::string(buffer) : "<failed>";
}

// Linux: the user's own folders, by the XDG rules where they name one.
TEST_F(FolderMacrosTest, LinuxFoldersFollowTheXdgRules) {
  const std::string home = scratch_.Root() + "home";
  ASSERT_TRUE(platform::CreateDirectory(home.c_str()));
  EnvironmentGuard environment;
  environment.Set("HOME", NativeOf(home).c_str());
  environment.Set("XDG_CONFIG_HOME", nullptr);
  environment.Set("XDG_DATA_HOME", nullptr);

  EXPECT_EQ(Folder(platform::kCsidlProgramFiles), home + "\\.local\\opt");
  EXPECT_EQ(Folder(platform::kCsidlProgramFilesCommon), home + "\\.local\\lib");
  EXPECT_EQ(Folder(platform::kCsidlAppData), home + "\\.config");
  EXPECT_EQ(Folder(platform::kCsidlLocalAppData), home + "\\.local\\share");
  EXPECT_EQ(Folder(platform::kCsidlPersonal), home + "\\Documents");
  char system[272] = {};
  ASSERT_NE(platform::GetSystemDirectory(system, sizeof(system)), 0u);
  EXPECT_EQ(Folder(platform::kCsidlSystem), system);
  char windows[272] = {};
  ASSERT_NE(platform::GetWindowsDirectory(windows, sizeof(windows)), 0u);
  EXPECT_EQ(Folder(platform::kCsidlWindows), windows);

  // Absolute XDG folders are used; relative ones are ignored, as the XDG rules say.
  environment.Set("XDG_CONFIG_HOME", NativeOf(scratch_.Root() + "conf").c_str());
  environment.Set("XDG_DATA_HOME", "relative/data");
  EXPECT_EQ(Folder(platform::kCsidlAppData), scratch_.Root() + "conf");
  EXPECT_EQ(Folder(platform::kCsidlLocalAppData), home + "\\.local\\share");

  // The documents folder comes from user-dirs.dirs in the configuration folder;
  // the last assignment wins and a backslash escapes the next character.
  ASSERT_TRUE(platform::CreateDirectory((scratch_.Root() + "conf").c_str()));
  const std::string dirs = scratch_.Root() + "conf\\user-dirs.dirs";
  struct Case {
    const char* text;
    std::string expected;
  };
  const Case cases[] = {
      {"# written by xdg-user-dirs-update\nXDG_DOCUMENTS_DIR=\"$HOME/My Docs\"\n", home + "\\My Docs"},
      {"XDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_DOCUMENTS_DIR=\"/srv/docs/\"\n", "\\srv\\docs"},
      {"XDG_DOCUMENTS_DIR=\"$HOME/a\"\nXDG_DOCUMENTS_DIR=\"$HOME/b\\\"q\"\n", home + "\\b\"q"},
      {"XDG_DOCUMENTS_DIR=relative\n", home + "\\Documents"},
      {"XDG_DOCUMENTS_DIR=\"unquoted/start\"\n", home + "\\Documents"},
      {"XDG_DOCUMENTS_DIR=\"$HOME/unterminated\n", home + "\\Documents"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    ASSERT_TRUE(test::WriteWholeFile(dirs, test::Bytes(c.text, c.text + std::strlen(c.text))));
    EXPECT_EQ(Folder(platform::kCsidlPersonal), c.expected);
  }
}
#endif

}  // namespace
}  // namespace lbx
