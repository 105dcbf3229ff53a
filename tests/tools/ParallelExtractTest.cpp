// x, e and t on one thread and on several: the same lines, exit code and
// extracted files (with their times) on an archive of several solid runs and
// non-solid files, also when an entry of a run in the middle is damaged and
// when the entries are encrypted.
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <set>

#include "ToolRunner.h"

namespace lbx::test {
namespace {

class ParallelExtractTest : public ToolTest {
 protected:
  void SetUp() override {
    ToolTest::SetUp();
    // Texts, code and random bytes: the packer gives each kind a solid run of
    // its own and stores the random files on their own.
    std::string text;
    for (int i = 0; i < 3000; ++i) text += "line " + std::to_string(i * 7919 % 1000) + " of the sample text\n";
    for (int i = 0; i < 3; ++i) WriteText(Path("src/doc/text" + std::to_string(i) + ".txt"), text.substr(i * 1000));
    const std::string program = ReadText(ToolPath());
    const std::string code = program.substr(0, std::min<std::size_t>(program.size(), 300000));
    for (int i = 0; i < 3; ++i) {
      WriteText(Path("src/bin/code" + std::to_string(i) + ".bin"), code.substr(i * 100000, 100000));
    }
    std::mt19937 random(7);
    for (int i = 0; i < 3; ++i) {
      std::string bytes(40000, '\0');
      for (char& c : bytes) c = static_cast<char>(random());
      WriteText(Path("src/raw/noise" + std::to_string(i) + ".bin"), bytes);
    }
  }

  // Files by size, a digest of the contents and last-write time; folders by
  // name (their times are the file system's).
  std::map<std::string, std::string> TreeWithTimes(const fs::path& folder) const {
    std::map<std::string, std::string> tree = Tree(folder);
    for (auto& [name, contents] : tree) {
      if (contents != "<folder>") {
        contents = std::to_string(contents.size()) + " bytes #" + std::to_string(std::hash<std::string>{}(contents)) +
                   " @" + std::to_string(fs::last_write_time(folder / name).time_since_epoch().count());
      }
    }
    return tree;
  }

  // Runs the command with -mmt1 and -mmt8 into two folders and expects the
  // same of both; returns the run on one thread.
  ToolRun ExpectAlike(const std::vector<std::string>& arguments, const char* label, const std::string& input = {},
                      bool fresh = true) {
    SCOPED_TRACE(label);
    ToolRun runs[2];
    std::map<std::string, std::string> trees[2];
    const char* threads[2] = {"-mmt1", "-mmt8"};
    for (int i = 0; i < 2; ++i) {
      const std::string folder = std::string("out") + threads[i];
      if (fresh) fs::remove_all(Path(folder));
      std::vector<std::string> line = arguments;
      line.push_back(threads[i]);
      if (arguments[0] != "t") line.push_back("-o" + folder);
      runs[i] = Run(line, input);
      // (Questions name the folder.)
      for (std::string* text : {&runs[i].out, &runs[i].err}) {
        for (std::size_t at; (at = text->find(folder)) != std::string::npos;) text->replace(at, folder.size(), "out");
      }
      trees[i] = TreeWithTimes(Path(folder));
    }
    EXPECT_EQ(runs[0].exitCode, runs[1].exitCode);
    EXPECT_EQ(runs[0].out, runs[1].out);
    EXPECT_EQ(runs[0].err, runs[1].err);
    EXPECT_EQ(trees[0], trees[1]);
    return runs[0];
  }

  // Entry names in listing (archive) order with their methods.
  std::vector<std::pair<std::string, std::string>> Listed(const std::string& archive) const {
    std::vector<std::pair<std::string, std::string>> entries;
    std::istringstream lines(Run({"l", archive}).out);
    for (std::string line; std::getline(lines, line);) {
      std::istringstream words(line);
      std::vector<std::string> fields;
      for (std::string word; words >> word;) fields.push_back(word);
      if (fields.size() == 8 && fields.back().find("src\\") == 0) entries.emplace_back(fields[7], fields[6]);
    }
    return entries;
  }
};

TEST_F(ParallelExtractTest, OneThreadAndManyGiveTheSameLinesAndFiles) {
  ASSERT_EQ(Run({"a", "-s", "arc.lbx", "src"}).exitCode, 0);
  // Runs of at least two methods, and stored files.
  std::set<std::string> methods;
  for (const auto& entry : Listed("arc.lbx")) methods.insert(entry.second.substr(0, 2));
  ASSERT_GE(methods.size(), 3u) << Run({"l", "arc.lbx"}).out;

  EXPECT_EQ(ExpectAlike({"t", "arc.lbx"}, "t").exitCode, 0);
  const ToolRun x = ExpectAlike({"x", "arc.lbx"}, "x");
  EXPECT_EQ(x.exitCode, 0);
  EXPECT_EQ(ReadText(Path("out-mmt1/src/doc/text1.txt")), ReadText(Path("src/doc/text1.txt")));
  EXPECT_EQ(ExpectAlike({"e", "arc.lbx"}, "e").exitCode, 0);
  // A selection: the runs without a selected entry are left out, and so are
  // their lines.
  const ToolRun some = ExpectAlike({"x", "arc.lbx", "src/doc/*.txt", "-xsrc/doc/text2.txt"}, "x with masks");
  EXPECT_EQ(some.exitCode, 0);
  EXPECT_EQ(some.out.find("code0.bin"), std::string::npos) << some.out;
  EXPECT_NE(some.out.find("text1.txt"), std::string::npos) << some.out;
  EXPECT_EQ(some.out.find("text2.txt"), std::string::npos) << some.out;
  // Targets that exist: the questions come as they do on one thread.
  ExpectAlike({"x", "arc.lbx"}, "x again");
  const ToolRun asked = ExpectAlike({"x", "arc.lbx"}, "replace questions", "n\ny\nq\n", false);
  EXPECT_NE(asked.exitCode, 0);
  EXPECT_NE(asked.err.find("already exists"), std::string::npos) << asked.err;
}

TEST_F(ParallelExtractTest, ADamagedEntryInAMiddleRunIsReportedAsOnOneThread) {
  ASSERT_EQ(Run({"a", "-s", "arc.lbx", "src"}).exitCode, 0);
  const auto entries = Listed("arc.lbx");
  ASSERT_EQ(entries.size(), 9u);
  // The last entry of the second run of the listing (a run: neighbours of one
  // method), damaged half-way between its header and the next one: found
  // late, when the run after it is done on another thread, whose files must
  // then go again.
  std::vector<std::size_t> runStarts = {0};
  for (std::size_t i = 1; i < entries.size(); ++i) {
    if (entries[i].second != entries[i - 1].second) runStarts.push_back(i);
  }
  ASSERT_GE(runStarts.size(), 3u);
  const std::size_t victim = runStarts[2] - 1;
  std::string bytes = ReadText(Path("arc.lbx"));
  const std::size_t header = bytes.find(entries[victim].first);
  const std::size_t next = bytes.find(entries[victim + 1].first);
  ASSERT_NE(header, std::string::npos);
  ASSERT_NE(next, std::string::npos);
  bytes[(header + next) / 2] = static_cast<char>(bytes[(header + next) / 2] ^ 0x5A);
  WriteText(Path("arc.lbx"), bytes);

  const ToolRun t = ExpectAlike({"t", "arc.lbx"}, "t");
  EXPECT_EQ(t.exitCode, 4) << t.out << t.err;
  const ToolRun x = ExpectAlike({"x", "arc.lbx"}, "x");
  EXPECT_EQ(x.exitCode, 4) << x.out << x.err;
  // Nothing of the runs after it.
  for (std::size_t i = runStarts[2]; i < entries.size(); ++i) {
    EXPECT_EQ(x.out.find(entries[i].first), std::string::npos) << x.out;
  }
  // On several threads a run that holds no selected entry is not decoded, so
  // a selection of the runs around the damaged one comes out whole.
  for (const std::vector<std::size_t>& chosen :
       {std::vector<std::size_t>{runStarts[2]}, std::vector<std::size_t>{runStarts[0], runStarts[2]}}) {
    std::vector<std::string> line = {"x", "arc.lbx", "-mmt8", "-oonly"};
    for (std::size_t i : chosen) line.push_back(entries[i].first);
    fs::remove_all(Path("only"));
    const ToolRun only = Run(line);
    EXPECT_EQ(only.exitCode, 0) << only.out << only.err;
    EXPECT_NE(only.out.find(entries[runStarts[2]].first), std::string::npos) << only.out;
  }
}

TEST_F(ParallelExtractTest, EncryptedArchivesGoTheSameWay) {
  ASSERT_EQ(Run({"a", "-s", "-pSecret", "arc.lbx", "src"}).exitCode, 0);
  ASSERT_EQ(Run({"a", "-s", "-pSecret", "-mhe", "hidden.lbx", "src"}).exitCode, 0);
  for (const char* archive : {"arc.lbx", "hidden.lbx"}) {
    SCOPED_TRACE(archive);
    EXPECT_EQ(ExpectAlike({"t", archive, "-pSecret"}, "t").exitCode, 0);
    EXPECT_EQ(ExpectAlike({"x", archive, "-pSecret"}, "x").exitCode, 0);
    EXPECT_EQ(ExpectAlike({"x", archive, "-pWrong"}, "wrong password").exitCode, 8);
  }
}

}  // namespace
}  // namespace lbx::test
