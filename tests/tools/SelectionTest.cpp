// Which entries x extracts (masks, excludes) and what happens to files that
// are already there (the replace question, -y).
#include <gtest/gtest.h>

#include <set>

#include "ToolRunner.h"

namespace lbx::test {
namespace {

// Packs one small tree per test and then extracts parts of it, or extracts over files that already
// exist. SetUp runs the program inside src and names the top entries one by one, so stored names
// start at "README" or "docs" and not at "src", and the masks are written to match that. The
// archive itself ends up as src/arc.lbx, while extraction runs from the scratch root into "out".
class SelectionTest : public ToolTest {
 protected:
  void SetUp() override {
    ToolTest::SetUp();
    WriteText(Path("src/README"), "top");
    WriteText(Path("src/a.txt"), "a");
    WriteText(Path("src/docs/b.txt"), "b");
    WriteText(Path("src/docs/c.md"), "c");
    WriteText(Path("src/docs/deep/d.txt"), "d");
    ASSERT_EQ(Run({"a", "arc.lbx", "README", "a.txt", "docs"}, {}, Path("src")).exitCode, 0);
  }

  // The files (not folders) x extracts with these extra arguments.
  std::set<std::string> Extracted(const std::vector<std::string>& extra) {
    // Files from an earlier call would be counted as extracted and would also raise the replace
    // question.
    fs::remove_all(Path("out"));
    std::vector<std::string> arguments = {"x", "src/arc.lbx", "-oout"};
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    const ToolRun run = Run(arguments);
    // Selecting nothing is a success as well: the mask "nothing" expects exit code 0 and an empty
    // set.
    EXPECT_EQ(run.exitCode, 0) << run.err;
    std::set<std::string> files;
    for (const auto& [name, contents] : Tree(Path("out"))) {
      if (contents != "<folder>") files.insert(name);
    }
    return files;
  }
};

TEST_F(SelectionTest, MasksAndExcludesSelectEntries) {
  const struct {
    std::vector<std::string> arguments;
    std::set<std::string> files;
  } cases[] = {
      {{}, {"README", "a.txt", "docs/b.txt", "docs/c.md", "docs/deep/d.txt"}},
      {{"*.txt"}, {"a.txt", "docs/b.txt", "docs/deep/d.txt"}},      // a leading star reaches every folder
      {{"readme"}, {"README"}},                                    // upper case on both sides
      {{"docs/*.txt"}, {"docs/b.txt", "docs/deep/d.txt"}},          // that folder and below
      {{"docs/b.txt"}, {"docs/b.txt"}},
      {{"docs\\c.md", "README"}, {"README", "docs/c.md"}},
      {{"-x*.txt"}, {"README", "docs/c.md"}},
      {{"docs/*.*", "-xdocs/deep/*.*"}, {"docs/b.txt", "docs/c.md"}},
      {{"-x!README", "a.txt"}, {"a.txt"}},
      {{"nothing"}, {}},
  };
  for (const auto& c : cases) {
    std::string label;
    for (const std::string& argument : c.arguments) label += argument + " ";
    EXPECT_EQ(Extracted(c.arguments), c.files) << label;
  }
}

TEST_F(SelectionTest, ExistingFilesAreReplacedOnlyWhenTheAnswerSaysSo) {
  const struct {
    const char* label;
    std::vector<std::string> extra;
    // One line per question, README first and then a.txt. In "maybe\nn\ny\n" the first line is not
    // understood, so README is asked about again and kept by "n", and "y" replaces a.txt.
    std::string answers;
    int exitCode;
    std::string readme;  // README afterwards
    std::string aText;   // a.txt afterwards
  } cases[] = {
      {"yes to one, no to the other", {}, "y\nn\n", 0, "top", "old a"},
      {"all", {}, "a\n", 0, "top", "a"},
      {"-y asks nothing", {"-y"}, "", 0, "top", "a"},
      {"an unknown answer asks again", {}, "maybe\nn\ny\n", 0, "old readme", "a"},
      {"quit", {}, "q\n", 9, "old readme", "old a"},
      {"the end of the input quits", {}, "", 9, "old readme", "old a"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // Both files are written again for each case, since the one before may have replaced them.
    WriteText(Path("out/README"), "old readme");
    WriteText(Path("out/a.txt"), "old a");
    // Naming just these two entries keeps the questions to the two files that exist.
    std::vector<std::string> arguments = {"x", "src/arc.lbx", "-oout", "README", "a.txt"};
    arguments.insert(arguments.end(), c.extra.begin(), c.extra.end());
    const ToolRun run = Run(arguments, c.answers);
    EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
    EXPECT_EQ(ReadText(Path("out/README")), c.readme);
    EXPECT_EQ(ReadText(Path("out/a.txt")), c.aText);
    // Code 9 stands for both "q" and input that runs out, so an unanswered question ends the run
    // and leaves both files as they were.
    if (c.exitCode == 9) {
      EXPECT_NE(run.err.find("Canceled by user."), std::string::npos) << run.err;
    }
  }
}

}  // namespace
}  // namespace lbx::test
