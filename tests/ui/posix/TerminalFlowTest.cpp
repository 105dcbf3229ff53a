// The Linux stub's dialogs on a terminal: packages built by lbx sfx run on a
// pseudo-terminal and answered line by line, and run without a terminal,
// where the defaults answer and a password cannot be had; started with
// switches, a question nobody can answer there ends the run instead.
#include <signal.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "../UiTestSupport.h"
#include "TerminalSession.h"

namespace lbx {
namespace {

namespace fs = std::filesystem;
using uitest::ScratchFolder;
using uitest::TerminalSession;

std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteText(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

class TerminalFlow : public testing::Test {
 protected:
  void SetUp() override {
    WriteText(Path("src/readme.txt"), "first file");
    WriteText(Path("src/docs/notes.txt"), "a document");
  }

  fs::path Path(const std::string& relative) const { return scratch.Path() / relative; }

  // lbx sfx PACKAGE ARGS... in the scratch folder, and the command that runs
  // the package: the package itself with this build's Linux stub, or where
  // that stub is too large to carry one, the runner with the package made
  // on a stand-in stub.
  std::vector<std::string> Package(const std::string& name, std::vector<std::string> arguments) {
#ifdef LBX_STUB_PATH
    const std::string stub = LBX_STUB_PATH;
#else
    const std::string stub = Path("stand-in-stub").string();
    WriteText(stub, std::string(4096, '\0'));
#endif
    std::vector<std::string> command{LBX_TOOL_PATH, "sfx", name};
    command.insert(command.end(), arguments.begin(), arguments.end());
    for (const std::string& option : {std::string("--stub"), stub, std::string("-y")}) command.push_back(option);
    const uitest::PlainRun made = uitest::RunWithoutTerminal(scratch.Path().string(), command);
    EXPECT_EQ(made.exitCode, 0) << made.output;
#ifdef LBX_STUB_PATH
    ::chmod(Path(name).c_str(), 0755);
    return {Path(name).string()};
#else
    return {LBX_RUNNER_PATH, Path(name).string()};
#endif
  }

  ScratchFolder scratch;
};

TEST_F(TerminalFlow, EnterTakesTheDialogsDefaults) {
  const fs::path target = Path("target");
  WriteText(target / "readme.txt", "old");
  const auto package = Package("defaults", {"src/readme.txt", "src/docs", "--target", target.string(), "--overwrite",
                                            "--run", "docs/notes.txt"});
  TerminalSession terminal(scratch.Path().string(), package);
  terminal.Expect("Lumbra Self Extractor - defaults");
  terminal.Expect("Click on 'Extract' to extract all files");
  // The folder as Linux writes it (the package stores it with backslashes).
  terminal.Expect("Folder: [" + target.string() + "] ");
  terminal.Send("");
  terminal.Expect("Overwrite Files Without Prompting. [Y/n]");
  terminal.Send("");
  // A program to run is offered, checked; the answer here clears it.
  terminal.Expect("When Done Extracting Run: 'notes.txt'. [Y/n]");
  terminal.Send("n");
  terminal.Expect("1 = Extract, 2 = Cancel, 3 = Info about, 4 = Help [1]");
  terminal.Send("");
  // The progress line of the last entry.
  terminal.Expect("notes.txt (100 %)");
  EXPECT_EQ(terminal.ExitCode(), 0);
  // With a program to run there is no summary, even when it was not started.
  EXPECT_EQ(terminal.Output().find("extracted/tested"), std::string::npos);
  EXPECT_EQ(ReadText(target / "readme.txt"), "first file");
  EXPECT_EQ(ReadText(target / "docs/notes.txt"), "a document");
}

TEST_F(TerminalFlow, TypedFolderAndTheFourReplaceAnswers) {
  const fs::path typed = Path("typed");
  for (const char* name : {"one", "two", "three", "four"}) {
    WriteText(Path("src/" + std::string(name) + ".txt"), std::string("new ") + name);
    WriteText(typed / (std::string(name) + ".txt"), std::string("old ") + name);
  }
  const auto package = Package("replace", {"src/one.txt", "src/two.txt", "src/three.txt", "src/four.txt",
                                           "--target", Path("default").string()});
  TerminalSession terminal(scratch.Path().string(), package);
  terminal.Expect("Folder: [");
  terminal.Send(typed.string());
  // No overwrite option in this package: the buttons come next. Help and
  // Info about show their texts and ask again.
  terminal.Expect("[1]");
  terminal.Send("4");
  terminal.Expect("All files will be extracted to 'Folder'.");
  terminal.Expect("[1]");
  terminal.Send("3");
  terminal.Expect("lbx self-extracting archive");
  terminal.Expect("[1]");
  terminal.Send("1");
  const struct {
    const char* name;
    const char* answer;
  } questions[] = {{"one.txt", "1"}, {"two.txt", "3"}, {"three.txt", "2"}};
  for (const auto& q : questions) {
    terminal.Expect("Confirm Replace");
    terminal.Expect(std::string("This folder already contains a file named '") + q.name + "'.");
    terminal.Expect("Would you like to replace the existing file");
    terminal.Expect(" Bytes");
    terminal.Expect("with this one?");
    terminal.Expect("1 = Ok, 2 = Yes to All, 3 = No, 4 = Cancel [1]");
    terminal.Send(q.answer);
  }
  // Yes to All: no question for four.txt.
  const int seen = terminal.ExpectAny({"replace: 4 file(s)/folder(s) extracted/tested.", "four.txt'"});
  EXPECT_EQ(seen, 0);
  EXPECT_EQ(terminal.ExitCode(), 0);
  EXPECT_EQ(ReadText(typed / "one.txt"), "new one");
  EXPECT_EQ(ReadText(typed / "two.txt"), "old two");
  EXPECT_EQ(ReadText(typed / "three.txt"), "new three");
  EXPECT_EQ(ReadText(typed / "four.txt"), "new four");
  EXPECT_FALSE(fs::exists(Path("default")));
}

TEST_F(TerminalFlow, PasswordsAreTypedUnseenAndAskedAgainAfterAWrongOne) {
  const fs::path target = Path("target");
  const auto package =
      Package("locked", {"src/readme.txt", "src/docs", "--target", target.string(), "-pVerySecret", "-mhe"});
  TerminalSession terminal(scratch.Path().string(), package);
  // The start-time check opens the archive: its directory password first.
  terminal.Expect("Prompt for Password");
  terminal.Expect("The directory of the archive locked is encrypted.");
  terminal.Expect("Password: ");
  terminal.SendUnseen("VerySecret");
  terminal.Expect("Folder: [");
  terminal.Send("");
  terminal.Expect("[1]");
  terminal.Send("");
  // The extraction pass knows the directory password; the entries ask.
  terminal.Expect("The file \"readme.txt\" is password protected.");
  terminal.Expect("Password: ");
  terminal.SendUnseen("WrongGuess");
  terminal.Expect("The file \"readme.txt\" is password protected.");
  terminal.Expect("Password: ");
  terminal.SendUnseen("VerySecret");
  // One right answer serves every later entry.
  EXPECT_EQ(terminal.ExpectAny({"locked: 3 file(s)/folder(s) extracted/tested.", "is password protected"}), 0);
  EXPECT_EQ(terminal.ExitCode(), 0);
  EXPECT_EQ(terminal.Output().find("VerySecret"), std::string::npos);
  EXPECT_EQ(terminal.Output().find("WrongGuess"), std::string::npos);
  EXPECT_EQ(ReadText(target / "readme.txt"), "first file");
  EXPECT_EQ(ReadText(target / "docs/notes.txt"), "a document");
}

TEST_F(TerminalFlow, MissingVolumesAreFoundInTheFolderTyped) {
  const fs::path target = Path("target");
  std::string big(700000, '\0');
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>((i * 2654435761u) >> 13);
  WriteText(Path("src/big.bin"), big);
  const auto package = Package("volumes", {"src/readme.txt", "src/big.bin", "--target", target.string(), "-v260k", "-m0"});
  const fs::path moved = Path("elsewhere");
  fs::create_directories(moved);
  int volumes = 0;
  for (const fs::directory_entry& entry : fs::directory_iterator(scratch.Path())) {
    if (entry.path().extension().string().rfind(".0", 0) == 0) {
      fs::rename(entry.path(), moved / entry.path().filename());
      ++volumes;
    }
  }
  ASSERT_GE(volumes, 2);

  TerminalSession terminal(scratch.Path().string(), package);
  terminal.Expect("Folder: [");
  terminal.Send("");
  terminal.Expect("[1]");
  terminal.Send("");
  // Asked for the second volume in the package's folder; the later ones are
  // looked for where the second was found.
  terminal.Expect("New Disk Required");
  const std::string packageFolder = fs::canonical(scratch.Path()).string() + "/";
  terminal.Expect("Please insert disk 2 in drive " + packageFolder + " or enter a new path.");
  terminal.Expect("[" + packageFolder + "]: ");
  terminal.Send(moved.string());
  EXPECT_EQ(terminal.ExpectAny({"volumes: 2 file(s)/folder(s) extracted/tested.", "New Disk Required"}), 0);
  EXPECT_EQ(terminal.ExitCode(), 0);
  EXPECT_EQ(ReadText(target / "big.bin"), big);
}

TEST_F(TerminalFlow, DeclinedInformationEndsWithoutExtracting) {
  const auto package = Package("info", {"src/readme.txt", "--target", Path("target").string(), "--info",
                                        "Install the test files?", "--info-title", "Test setup", "--info-kind", "1"});
  TerminalSession terminal(scratch.Path().string(), package);
  terminal.Expect("Test setup: Install the test files? [Y/n]");
  terminal.Send("n");
  EXPECT_EQ(terminal.ExitCode(), 0);
  EXPECT_EQ(terminal.Output().find("Folder:"), std::string::npos);
  EXPECT_FALSE(fs::exists(Path("target")));
}

TEST_F(TerminalFlow, CtrlCAtAPasswordCancelsThePass) {
  const fs::path target = Path("target");
  const auto package = Package("interrupted", {"src/readme.txt", "--target", target.string(), "-pVerySecret"});
  TerminalSession terminal(scratch.Path().string(), package);
  terminal.Expect("Folder: [");
  terminal.Send("");
  terminal.Expect("[1]");
  terminal.Send("");
  terminal.Expect("Password: ");
  terminal.SendInterrupt();
  terminal.Expect("Canceled by user.");
  EXPECT_EQ(terminal.ExitCode(), 9);
  EXPECT_FALSE(fs::exists(target / "readme.txt"));
}

// SIGTERM (or Ctrl+C) while a silent package writes a file is Cancel: the
// file goes, a file it was to replace stays, and the exit code says cancelled.
TEST_F(TerminalFlow, ASignalDuringASilentRunCancelsIt) {
  std::string text;
  for (std::uint32_t x = 1; text.size() < (6u << 20);) {
    for (int i = 0; i < 6; ++i) text += static_cast<char>('a' + ((x = x * 1103515245u + 12345u) >> 28));
    text += ' ';
  }
  WriteText(Path("src/text.txt"), text);
  const fs::path target = Path("target");
  const auto package = Package("silent", {"src/text.txt", "--target", target.string(), "--silent", "--overwrite",
                                          "-m6", "-mx1"});
  for (const int signal : {SIGTERM, SIGINT}) {
    for (const bool replacing : {false, true}) {
      SCOPED_TRACE(std::to_string(signal) + (replacing ? ", replacing" : ""));
      fs::remove_all(target);
      fs::create_directories(target);
      if (replacing) WriteText(target / "text.txt", "old");
      const fs::path partial = target / (replacing ? "text.txt.~lbx" : "text.txt");
      const uitest::PlainRun run =
          uitest::RunAndSignalWhenFileAppears(scratch.Path().string(), package, partial.string(), signal);
      EXPECT_EQ(run.exitCode, 9) << run.output;
      std::vector<std::string> left;
      for (const auto& entry : fs::directory_iterator(target)) left.push_back(entry.path().filename().string());
      EXPECT_EQ(left, replacing ? std::vector<std::string>{"text.txt"} : std::vector<std::string>{});
      EXPECT_TRUE(!replacing || ReadText(target / "text.txt") == "old");
    }
  }
}

TEST_F(TerminalFlow, WithoutATerminalTheDefaultsAnswer) {
  const fs::path target = Path("target");
  WriteText(target / "readme.txt", "old");
  const auto package = Package("unattended", {"src/readme.txt", "src/docs", "--target", target.string(), "--info",
                                              "Install the test files?", "--info-kind", "1"});
  const uitest::PlainRun run = uitest::RunWithoutTerminal(scratch.Path().string(), package);
  EXPECT_EQ(run.exitCode, 0) << run.output;
  // The information accepted, the existing file replaced as the default button does.
  EXPECT_EQ(ReadText(target / "readme.txt"), "first file");
  EXPECT_EQ(ReadText(target / "docs/notes.txt"), "a document");
  EXPECT_NE(run.output.find("unattended: 3 file(s)/folder(s) extracted/tested."), std::string::npos) << run.output;
  // No progress line where nobody watches.
  EXPECT_EQ(run.output.find("(100 %)"), std::string::npos);
}

TEST_F(TerminalFlow, WithoutATerminalAPasswordIsRefused) {
  const fs::path target = Path("target");
  const auto package = Package("refused", {"src/readme.txt", "--target", target.string(), "-pVerySecret"});
  const uitest::PlainRun run = uitest::RunWithoutTerminal(scratch.Path().string(), package);
  EXPECT_EQ(run.exitCode, 9) << run.output;
  EXPECT_NE(run.output.find("Canceled by user."), std::string::npos) << run.output;
  EXPECT_FALSE(fs::exists(target / "readme.txt"));
}

// Input from a pipe is no person to answer. Without arguments the package
// runs as it always has; started with switches that leave a question open, it
// says which question and ends with 9, whatever the pipe holds.
TEST_F(TerminalFlow, FromAPipeAQuestionTheSwitchesLeftOpenEndsTheRun) {
  const fs::path target = Path("target");
  const fs::path other = Path("other");
  WriteText(target / "readme.txt", "old");
  WriteText(other / "readme.txt", "old");
  const auto package = Package("piped", {"src/readme.txt", "--target", target.string()});
  const auto locked = Package("piped-locked", {"src/readme.txt", "--target", target.string(), "-pVerySecret"});
  const auto asking = Package("piped-info", {"src/readme.txt", "--target", target.string(), "--info", "Go on?",
                                              "--info-kind", "2"});
  const auto with = [](std::vector<std::string> command, const std::vector<std::string>& switches) {
    command.insert(command.end(), switches.begin(), switches.end());
    return command;
  };
  const char* const kUnanswered = "this question needs an answer, and standard input is no terminal";
  const struct {
    const char* name;
    std::vector<std::string> command;
    int exitCode;
    const char* question;  // the caption before kUnanswered, or null: no such message
    const fs::path* replaced;
  } cases[] = {
      {"no arguments: the defaults answer as before", package, 0, nullptr, &target},
      {"-d: the replace question", with(package, {"-d", other.string()}), 9, "Confirm Replace", nullptr},
      {"-d -y", with(package, {"-d", other.string(), "-y"}), 0, nullptr, &other},
      {"the password question", with(locked, {"-d", Path("fresh").string()}), 9, "Prompt for Password", nullptr},
      {"-p", with(locked, {"-y", "-p", "VerySecret"}), 0, nullptr, &target},
      {"the information question", with(asking, {"-y"}), 9, "Information", nullptr},
      // Silent, the package asks nothing it could not be answered.
      {"-s", with(asking, {"-s", "-d", other.string()}), 0, nullptr, &other},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const uitest::PlainRun run = uitest::RunWithoutTerminal(scratch.Path().string(), c.command, "1\ny\n\n");
    EXPECT_EQ(run.exitCode, c.exitCode) << run.output;
    if (c.question != nullptr) {
      EXPECT_NE(run.output.find(std::string(c.question) + ": " + kUnanswered), std::string::npos) << run.output;
      EXPECT_NE(run.output.find("Canceled by user."), std::string::npos) << run.output;
    } else {
      EXPECT_EQ(run.output.find(kUnanswered), std::string::npos) << run.output;
    }
    EXPECT_EQ(ReadText(target / "readme.txt"), c.replaced == &target ? "first file" : "old");
    EXPECT_EQ(ReadText(other / "readme.txt"), c.replaced == &other ? "first file" : "old");
    WriteText(target / "readme.txt", "old");
    WriteText(other / "readme.txt", "old");
  }
}

}  // namespace
}  // namespace lbx
