// lbx a with -p, --aes128 and -mhe, read back by x, t and l with -p: what the
// listing says about the protection, what a wrong or missing password leaves,
// the password typed twice, the warning, and the switches that cannot work.
#include <gtest/gtest.h>

#include "ToolRunner.h"

namespace lbx::test {
namespace {

// Counts the places where part begins. The search resumes one character after a match, so
// overlapping matches count too: "aa" is found twice in "aaa". The part must not be empty, since
// an empty one matches at every position.
std::size_t Count(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

// Regular files only: folders made before a refusal are no partial files.
std::map<std::string, std::string> Files(const fs::path& folder) {
  // Tree gives folders the contents "<folder>", and that marker is what is filtered out here; a
  // file holding exactly this text would be dropped as well.
  std::map<std::string, std::string> files;
  for (const auto& [name, contents] : Tree(folder)) {
    if (contents != "<folder>") files[name] = contents;
  }
  return files;
}

class PasswordTest : public ToolTest {
 protected:
  void SetUp() override {
    ToolTest::SetUp();
    // The fixed seed gives the same noise on each run. Stored as they are, 30000 bytes fill at
    // least four volumes of 8k, so the cases with -v8k split this entry.
    std::string big(30000, '\0');
    std::uint32_t seed = 5;
    for (char& c : big) {
      seed = seed * 1103515245u + 12345u;
      // The low bits of such a generator repeat after a short period, so the byte is taken from
      // bit 16 upwards.
      c = static_cast<char>(seed >> 16);
    }
    WriteText(Path("src/secret-plans.txt"), "meet at noon\n");
    WriteText(Path("src/data/big.bin"), big);
    // 37 is no multiple of the 16-byte AES block, which makes the padding visible in the listing.
    WriteText(Path("src/data/odd.txt"), std::string(37, 'o'));
    source_ = Tree(Path("src"));
  }

  // Entries keep their src folder when extracted, while source_ was taken inside it. Cutting four
  // characters makes the names comparable: "src/data/odd.txt" becomes "data/odd.txt". Names
  // outside src/, and the src folder itself, are left out of the comparison.
  std::map<std::string, std::string> Extracted(const std::string& folder) const {
    std::map<std::string, std::string> stored;
    for (const auto& [name, contents] : Tree(Path(folder))) {
      // Searching backwards from position 0 can match just at the start, so this is a prefix test.
      if (name.rfind("src/", 0) == 0) stored[name.substr(4)] = contents;
    }
    return stored;
  }

  std::map<std::string, std::string> source_;
};

TEST_F(PasswordTest, EntriesAndDirectoryComeBackWithTheRightPassword) {
  const struct {
    std::vector<std::string> switches;
    const char* cipher;
    bool directory;
  } cases[] = {
      {{}, "AES-256", false},
      {{"--aes128"}, "AES-128", false},
      {{"-s", "-v8k"}, "AES-256", false},
      {{"-mhe"}, "AES-256", true},
      {{"-mhe", "--aes128", "-v8k", "-s"}, "AES-128", true},
  };
  int index = 0;
  for (const auto& c : cases) {
    // Each case has its own archive and output folder, so volumes or extracted files of an earlier
    // case cannot mix into this one. The index is raised on the second use, which gives arc0 and
    // out0 the same number.
    const std::string archive = "arc" + std::to_string(index) + ".lbx";
    const std::string out = "out" + std::to_string(index++);
    SCOPED_TRACE(archive);
    // The password contains a blank, which has to survive as part of one argument. With -m0 the
    // contents would be readable in the archive if they were not enciphered, and the stored size
    // depends on the padding alone.
    std::vector<std::string> add = {"a", archive, "src", "-pSecret 1", "-m0"};
    add.insert(add.end(), c.switches.begin(), c.switches.end());
    const ToolRun written = Run(add);
    ASSERT_EQ(written.exitCode, 0) << written.err;

    const ToolRun list = Run({"l", archive, "-pSecret 1"});
    ASSERT_EQ(list.exitCode, 0) << list.err;
    EXPECT_NE(list.out.find(std::string("Encrypted files: ") + c.cipher + "\n"), std::string::npos) << list.out;
    EXPECT_NE(list.out.find(std::string("Encrypted directory: ") + (c.directory ? "yes" : "no")), std::string::npos);
    EXPECT_NE(list.out.find("src\\secret-plans.txt"), std::string::npos) << list.out;
    // Whole AES blocks: 37 bytes are stored in 48.
    const std::vector<std::string> odd = ListedFields(list.out, "src\\data\\odd.txt");
    ASSERT_EQ(odd.size(), 8u) << list.out;
    EXPECT_EQ(odd[3], "37");
    EXPECT_EQ(odd[4], "48");

    // An enciphered directory shows no name, and neither kind shows contents.
    std::string bytes;
    // The volumes of a set share the stem of the archive and differ in the extension, as arc2.lbx
    // and arc2.002 do; the output folders have another stem.
    for (const fs::directory_entry& file : fs::directory_iterator(root_)) {
      if (file.path().stem() == fs::path(archive).stem()) bytes += ReadText(file.path());  // every volume
    }
    EXPECT_EQ(bytes.find("meet at noon"), std::string::npos);
    // Comparing the two truth values tests both directions: the name must be absent with -mhe and
    // must be present without it.
    EXPECT_EQ(bytes.find("secret-plans") == std::string::npos, c.directory);

    EXPECT_EQ(Run({"t", archive, "-pSecret 1"}).exitCode, 0);
    const ToolRun extracted = Run({"x", archive, "-pSecret 1", "-o" + out});
    ASSERT_EQ(extracted.exitCode, 0) << extracted.err;
    EXPECT_EQ(Extracted(out), source_);
  }
}

TEST_F(PasswordTest, AWrongOrMissingPasswordLeavesNoFile) {
  // The first archive protects just the contents, the second its directory too. That is why l
  // without a password is expected to fail on names.lbx and is not tried on entries.lbx.
  ASSERT_EQ(Run({"a", "entries.lbx", "src", "-psecret", "-v8k"}).exitCode, 0);
  ASSERT_EQ(Run({"a", "names.lbx", "src", "-psecret", "-mhe"}).exitCode, 0);
  // The bare -p asks for a password, and this call passes no input to answer it; the result must
  // match that of a wrong one.
  const std::vector<std::string> commands[] = {
      {"x", "entries.lbx", "-pwrong", "-oout"}, {"x", "entries.lbx", "-oout"}, {"t", "entries.lbx", "-pwrong"},
      {"x", "names.lbx", "-pwrong", "-oout"},   {"l", "names.lbx"},            {"t", "names.lbx", "-p"},
  };
  for (const std::vector<std::string>& command : commands) {
    // The l command has just two arguments, so the third is read after a check of the size.
    SCOPED_TRACE(command[0] + " " + command[1] + " " + (command.size() > 2 ? command[2] : ""));
    const ToolRun run = Run(command);
    EXPECT_EQ(run.exitCode, 8);
    EXPECT_NE(run.err.find("This archive is password protected."), std::string::npos) << run.err;
    // The commands share the folder out, so a file left by an earlier one would show up here as
    // well.
    EXPECT_EQ(Files(Path("out")), (std::map<std::string, std::string>{}));
  }
}

TEST_F(PasswordTest, PackagesTakeTheSameSwitches) {
  // Any file serves as the stub here: only the archive behind it is read.
  WriteText(Path("stub.bin"), std::string(3000, '\0'));
  const ToolRun made = Run({"sfx", "pkg.exe", "src", "--stub", "stub.bin", "-psecret", "-mhe", "--aes128"});
  ASSERT_EQ(made.exitCode, 0) << made.err;
  EXPECT_EQ(Count(made.err, "weak against a determined attacker"), 1u) << made.err;
  EXPECT_EQ(ReadText(Path("pkg.exe")).find("secret-plans"), std::string::npos);
  // The enciphered directory cannot be listed without the password, also when the archive sits
  // behind a stub.
  EXPECT_EQ(Run({"l", "pkg.exe"}).exitCode, 8);
  const ToolRun list = Run({"l", "pkg.exe", "-psecret"});
  EXPECT_NE(list.out.find("Encrypted files: AES-128"), std::string::npos) << list.out;
  ASSERT_EQ(Run({"x", "pkg.exe", "-psecret", "-oout"}).exitCode, 0);
  EXPECT_EQ(Extracted("out"), source_);
}

TEST_F(PasswordTest, TheWarningIsPrintedOnceWhenTheWriterEncrypts) {
  const ToolRun plain = Run({"a", "plain.lbx", "src"});
  ASSERT_EQ(plain.exitCode, 0);
  // Both streams are searched, so the warning cannot slip through on standard output.
  EXPECT_EQ(Count(plain.err + plain.out, "weak"), 0u);
  // Entries, directory and several volumes are all enciphered in this run, and the warning must
  // still appear once, not once for each of them.
  const ToolRun locked = Run({"a", "locked.lbx", "src", "-psecret", "-mhe", "-v8k"});
  ASSERT_EQ(locked.exitCode, 0);
  EXPECT_EQ(Count(locked.err, "unsalted digest of the password"), 1u) << locked.err;
  EXPECT_EQ(Count(locked.err, "ECB mode"), 1u) << locked.err;
  EXPECT_EQ(Count(locked.err, "weak against a determined attacker"), 1u) << locked.err;
}

TEST_F(PasswordTest, APasswordAskedForIsTypedTwice) {
  const ToolRun asked = Run({"a", "typed.lbx", "src", "-p", "-mhe"}, "typed pw\ntyped pw\n");
  ASSERT_EQ(asked.exitCode, 0) << asked.err;
  EXPECT_NE(asked.err.find("Enter password: "), std::string::npos);
  EXPECT_NE(asked.err.find("Repeat password: "), std::string::npos);
  // Giving the typed text as a switch shows that the line was taken without its line feed and with
  // its blank.
  EXPECT_EQ(Run({"x", "typed.lbx", "-ptyped pw", "-oout"}).exitCode, 0);
  EXPECT_EQ(Extracted("out"), source_);

  // The inputs differ in where they end: "one\n" has no second line, "\n" is a line with nothing
  // on it, and the last has no line at all.
  const struct {
    const char* input;
    const char* message;
  } refused[] = {
      {"one\nother\n", "the two passwords differ"},
      {"one\n", "the password was not repeated"},
      {"\n", "an empty password protects nothing"},
      {"", "no password given"},
  };
  for (const auto& r : refused) {
    const ToolRun run = Run({"a", "refused.lbx", "src", "-p"}, r.input);
    EXPECT_EQ(run.exitCode, 7) << r.message;
    EXPECT_NE(run.err.find(r.message), std::string::npos) << run.err;
    // The refusal comes before the writer starts, so the warning must not be printed.
    EXPECT_EQ(Count(run.err, "weak"), 0u) << "nothing was encrypted";
    EXPECT_FALSE(fs::exists(Path("refused.lbx"))) << r.message;
  }
}

TEST_F(PasswordTest, SwitchesThatCannotWork) {
  // 272 characters are one more than the limit. The x and l cases name an archive that does not
  // exist, so the switches must be refused before it is opened.
  const struct {
    std::vector<std::string> command;
    const char* message;
  } cases[] = {
      {{"a", "arc.lbx", "src", "-mhe"}, "the switch -mhe needs a password (-p)"},
      {{"a", "arc.lbx", "src", "--aes128"}, "the switch --aes128 needs a password (-p)"},
      {{"a", "arc.lbx", "src", "-p" + std::string(272, 'p')}, "at most 271 characters"},
      {{"x", "arc.lbx", "--aes128"}, "the switch --aes128 does not apply to the command x"},
      {{"l", "arc.lbx", "-mhe"}, "does not apply to the command l"},
  };
  for (const auto& c : cases) {
    const ToolRun run = Run(c.command);
    EXPECT_EQ(run.exitCode, 7) << c.message;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_FALSE(fs::exists(Path("arc.lbx"))) << c.message;
  }
  // 271 characters are what a reader can take back.
  const std::string longest(271, 'q');
  // The limit itself is accepted when writing and again when reading.
  ASSERT_EQ(Run({"a", "arc.lbx", "src", "-p" + longest}).exitCode, 0);
  EXPECT_EQ(Run({"t", "arc.lbx", "-p" + longest}).exitCode, 0);

  const ToolRun help = Run({"--help"});
  for (const char* item : {"-mhe", "--aes128", "(a, x, e, t, l)"}) {
    EXPECT_NE(help.out.find(item), std::string::npos) << item;
  }
}

}  // namespace
}  // namespace lbx::test
