// The package's command line: the switches in both styles, the values of -d
// and -p, the Windows command line's quoting with its unquoted /D= at the end,
// and everything that is not a switch. And what the switches change in the
// settings once the block is read.
#include "startup/run/Switches.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "startup/BoundedText.h"
#include "startup/SfxSession.h"
#include "startup/SfxSettings.h"
#include "ui/QueryState.h"

namespace lbx {
namespace {

// The record as one comparable text: the flags set, then folder and password.
std::string Describe(const SfxSwitches& s) {
  std::string text;
  if (s.silent) text += "s";
  if (s.yesToAll) text += "y";
  if (s.noRun) text += "n";
  if (s.list) text += "l";
  if (s.test) text += "t";
  if (s.help) text += "h";
  if (s.folderGiven) text += " d=" + std::string(s.folder);
  if (s.passwordGiven) text += " p=" + std::string(s.password);
  if (s.problem == SwitchProblem::Unknown) text += " unknown:" + std::string(s.offending);
  if (s.problem == SwitchProblem::MissingValue) text += " missing:" + std::string(s.offending);
  return text;
}

std::string FromArguments(const std::vector<const char*>& arguments) {
  SfxSwitches switches;
  ParseSwitches(static_cast<int>(arguments.size()), arguments.data(), &switches);
  EXPECT_EQ(switches.given, !arguments.empty());
  return Describe(switches);
}

std::string FromCommandLine(const char* line) {
  SfxSwitches switches;
  ParseWindowsCommandLine(line, "C:\\Program Files\\My Setup.exe", &switches);
  return Describe(switches);
}

TEST(Switches, BothStylesInEitherCase) {
  const struct {
    std::vector<const char*> arguments;
    const char* expected;
  } cases[] = {
      {{}, ""},
      {{"-s"}, "s"},
      {{"/S"}, "s"},
      {{"-Y", "/y", "-n", "/L", "-t"}, "ynlt"},
      {{"-h"}, "h"},
      {{"/?"}, "h"},
      {{"-?"}, "h"},
      {{"--help"}, "h"},
      {{"-d", "out dir/sub"}, " d=out dir\\sub"},
      {{"-dC:/x"}, " d=C:\\x"},
      {{"/D=%Temp%\\x"}, " d=%Temp%\\x"},
      {{"-p", "se cret"}, " p=se cret"},
      {{"-pSecret"}, " p=Secret"},
      {{"/P=Secret"}, " p=Secret"},
      // A value is taken as it stands, even when it looks like a switch.
      {{"-p", "-s"}, " p=-s"},
      {{"-s", "-d", "/opt/app", "-y", "-p", "pw"}, "sy d=\\opt\\app p=pw"},
      // The first problem is the one reported; the rest is still read.
      {{"-x", "-s"}, "s unknown:-x"},
      {{"-sy"}, " unknown:-sy"},
      {{"--silent"}, " unknown:--silent"},
      {{"folder"}, " unknown:folder"},
      {{"-"}, " unknown:-"},
      {{"/"}, " unknown:/"},
      {{"/Q"}, " unknown:/Q"},
      {{"-d"}, " missing:-d"},
      {{"-s", "-p"}, "s missing:-p"},
      {{"-d", ""}, " missing:-d"},
      {{"/D="}, " missing:/D="},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(FromArguments(c.arguments), c.expected);
  }
}

TEST(Switches, WindowsCommandLineQuotingAndTheUnquotedFolderAtTheEnd) {
  const struct {
    const char* line;
    const char* expected;
  } cases[] = {
      {"setup.exe", ""},
      {"setup.exe   ", ""},
      {"\"C:\\Program Files\\setup.exe\" /S", "s"},
      // The name ends at its closing quotation mark, wherever that is.
      {"\"C:\\a b\\setup.exe\"/S", "s"},
      {"C:\\setup.exe\t-s\t-y", "sy"},
      // The program's own path, unquoted with its spaces, in any case.
      {"C:\\Program Files\\My Setup.exe", ""},
      {"c:\\program files\\my setup.EXE /s", "s"},
      {"C:\\Program Files\\My Setup.exe.bak /s", "s unknown:Files\\My"},
      // Unquoted /D= takes the rest of the line, spaces and all, so it comes last.
      {"setup.exe /S /D=C:\\Program Files\\My App", "s d=C:\\Program Files\\My App"},
      {"setup.exe /S /d=C:\\My App  \t", "s d=C:\\My App"},
      {"setup.exe /D=\"C:\\My App\"", " d=C:\\My App"},
      {"setup.exe /D=C:\\x /S", " d=C:\\x \\S"},
      // Quoted whole, or as -d with its value: the usual rules.
      {"setup.exe \"/D=C:\\My App\" /Y", "y d=C:\\My App"},
      {"setup.exe -d \"C:\\My App\" -s", "s d=C:\\My App"},
      {"setup.exe -d C:\\x\\ -s", "s d=C:\\x\\"},
      {"setup.exe -p \"a \\\"quoted\\\" word\"", " p=a \"quoted\" word"},
      {"setup.exe -p \"two\"\"marks\"", " p=two\"marks"},
      {"setup.exe -p a\\\\\"b c\"", " p=a\\b c"},
      {"setup.exe -p a\\\\b", " p=a\\\\b"},
      {"setup.exe -p \"\"", " missing:-p"},
      {"setup.exe /X", " unknown:/X"},
      {"setup.exe \"\"", " unknown:"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(FromCommandLine(c.line), c.expected);
  }
}

// The switches over the settings block: they win where both speak.
TEST(Switches, ApplyOverTheSettings) {
  gSession = SfxSession{};
  gSettings = SfxSettings{};
  gQueryState = QueryState{};
  gSettings.mode = 0;
  gSettings.overwriteOption = 1;
  BoundedCopy(gSettings.targetFolder, kPathSize, "C:\\from settings");
  BoundedCopy(gSettings.runProgram, kPathSize, "setup.exe");
  SfxSwitches switches;
  const char* arguments[] = {"-s", "-y", "-n", "-d", "C:\\admin", "-p", "pw"};
  ParseSwitches(7, arguments, &switches);
  ApplySwitches(switches);
  EXPECT_EQ(gSettings.silent, 1u);
  EXPECT_TRUE(gSession.noReplacePrompt);
  EXPECT_EQ(gSettings.overwriteOption, 0u) << "no checkbox that could take the answer back";
  EXPECT_STREQ(gSettings.targetFolder, "C:\\admin");
  EXPECT_STREQ(gSettings.runProgram, "");
  EXPECT_STREQ(gQueryState.rememberedFilePassword, "pw");

  // A relative folder is completed from the current directory; a macro expands in any mode.
  gSettings.mode = 1;
  const char* relative[] = {"-d", "sub"};
  ParseSwitches(2, relative, &switches);
  ApplySwitches(switches);
  const std::string folder = gSettings.targetFolder;
  ASSERT_GT(folder.size(), 4u);
  EXPECT_EQ(folder.substr(folder.size() - 4), "\\sub");
  EXPECT_TRUE(folder[0] == '\\' || folder[1] == ':') << folder;
  const char* macro[] = {"-d", "%TEMP%\\x"};
  ParseSwitches(2, macro, &switches);
  ApplySwitches(switches);
  EXPECT_EQ(std::string(gSettings.targetFolder).find('%'), std::string::npos) << gSettings.targetFolder;

  // Silent in another mode does not stop the replace questions, as in the settings.
  gSession = SfxSession{};
  const char* silent[] = {"/S"};
  ParseSwitches(1, silent, &switches);
  ApplySwitches(switches);
  EXPECT_FALSE(gSession.noReplacePrompt);
  gSession = SfxSession{};
  gSettings = SfxSettings{};
  gQueryState = QueryState{};
}

TEST(Switches, HelpNamesThePackageAndEverySwitch) {
  char text[2048];
  FormatSwitchHelp("setup.exe", text, sizeof text);
  const std::string help = text;
  EXPECT_EQ(help.rfind("Usage: setup.exe [switches]\n", 0), 0u) << help;
  for (const char* name : {"-s ", "-d FOLDER", "-y ", "-p PASSWORD", "-n ", "-l ", "-t ", "-h ", "/S", "/D=FOLDER",
                           "/Y", "/P=PASSWORD", "/N", "/L", "/T", "/?", "%Temp%"}) {
    EXPECT_NE(help.find(name), std::string::npos) << name;
  }
}

}  // namespace
}  // namespace lbx
