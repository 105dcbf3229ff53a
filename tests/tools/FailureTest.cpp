// How lbx ends when something is wrong: the exit code and the message on
// standard error for damaged and foreign files, missing files and volumes,
// wrong passwords, and command lines it cannot carry out.
#include <gtest/gtest.h>

#include <list>
#include <memory>
#include <span>

#include "ToolRunner.h"
#include "crypto/Aes.h"
#include "packer/ArchiveWriter.h"

namespace lbx::test {
namespace {

// Drives the command line tool through Run and checks what a user would see: the exit code, a
// piece of the error output and the files left on disk. SetUp gives each test a fresh src folder
// with a long a.txt, whose run of one letter is easy to find again in a stored archive, and a
// short b.txt. The tests then make a good archive, change or remove part of it, and run the tool
// again. Most of them walk a table of cases, so a new failure is usually one more row.
class FailureTest : public ToolTest {
 protected:
  void SetUp() override {
    ToolTest::SetUp();
    WriteText(Path("src/a.txt"), std::string(3000, 'a'));
    WriteText(Path("src/b.txt"), "bee");
  }

  // XOR with 0x55 changes the byte whatever its value, for example 'a' (0x61) to 0x34, and a
  // second flip at the same offset restores it. The ASSERT leaves only this helper, so with an
  // offset past the end the caller goes on with an unchanged file.
  void Flip(const fs::path& path, std::size_t offset) {
    std::string bytes = ReadText(path);
    ASSERT_LT(offset, bytes.size());
    bytes[offset] = static_cast<char>(bytes[offset] ^ 0x55);
    WriteText(path, bytes);
  }
};

TEST_F(FailureTest, DamagedForeignAndMissingArchives) {
  ASSERT_EQ(Run({"a", "arc.lbx", "src", "-m0"}).exitCode, 0);
  const std::string good = ReadText(Path("arc.lbx"));
  // The packed data of a.txt is the longest run of 'a' in the file.
  const std::size_t data = good.find(std::string(3000, 'a'));
  // Without this stop a failed search would go unnoticed: npos + 100 wraps round to 99, and the
  // cases below would change some other byte.
  ASSERT_NE(data, std::string::npos);

  const struct {
    const char* label;
    std::size_t flip;  // offset of a byte to change; npos: the file is replaced or removed
    // Read only when flip is npos; empty means that the archive is removed, so an empty archive
    // file cannot be expressed as a row.
    std::string replacement;
    std::vector<std::string> command;
    int exitCode;
    const char* message;
  } cases[] = {
      {"changed data", data + 100, {}, {"t", "arc.lbx"}, 4, "CRC-Error."},
      {"changed data, extraction", data + 100, {}, {"x", "arc.lbx", "-oout"}, 4, "CRC-Error."},
      {"changed header", 40, {}, {"x", "arc.lbx", "-oout"}, 4, "This archive contains invalid data."},
      {"no archive", std::string::npos, "just some text, long enough to be searched through", {"l", "arc.lbx"}, 3,
       "This file does not seem to be a valid archive."},
      {"missing", std::string::npos, {}, {"t", "arc.lbx"}, 5, "Access denied."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // Each case starts again from the good bytes, so the damage of one row does not carry over
    // into the next.
    WriteText(Path("arc.lbx"), good);
    if (c.flip != std::string::npos) {
      Flip(Path("arc.lbx"), c.flip);
    } else if (!c.replacement.empty()) {
      WriteText(Path("arc.lbx"), c.replacement);
    } else {
      fs::remove(Path("arc.lbx"));
    }
    const ToolRun run = Run(c.command);
    EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
  }
  // A failed extraction leaves no partial file behind.
  EXPECT_FALSE(fs::exists(Path("out/src/a.txt")));
}

// A file that an entry is to replace is written beside it and put in its
// place only when the entry has come out whole.
TEST_F(FailureTest, AFailedEntryLeavesTheFileItWasToReplace) {
  ASSERT_EQ(Run({"a", "damaged.lbx", "src/a.txt", "-m0"}).exitCode, 0);
  std::string bytes = ReadText(Path("damaged.lbx"));
  // Offset 100 lies well inside the run of 3000, so only file data changes and the headers stay as
  // written.
  bytes[bytes.find(std::string(3000, 'a')) + 100] ^= 0x55;
  WriteText(Path("damaged.lbx"), bytes);
  ASSERT_EQ(Run({"a", "secret.lbx", "src/a.txt", "-m0", "-pright"}).exitCode, 0);
  const struct {
    std::vector<std::string> command;
    int exitCode;
  } cases[] = {
      {{"x", "-y", "damaged.lbx", "-oout"}, 4},
      {{"x", "-y", "secret.lbx", "-oout", "-pwrong"}, 8},
  };
  for (const auto& c : cases) {
    // Element 2 is the archive's name only because -y stands before it in both rows.
    SCOPED_TRACE(c.command[2]);
    fs::remove_all(Path("out"));
    // The old file has to lie exactly where the entry would go; anywhere else it would survive
    // without a replacement having been tried.
    WriteText(Path("out/a.txt"), "the old file");
    const ToolRun run = Run(c.command);
    EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
    // Comparing the whole tree also catches a half-written file left beside the old one, which a
    // look at a.txt alone would miss.
    EXPECT_EQ(Tree(Path("out")), (std::map<std::string, std::string>{{"a.txt", "the old file"}}));
  }
}

TEST_F(FailureTest, AMissingVolumeWithoutTerminalNamesTheFile) {
  // Stored without compression, 50000 bytes need at least five volumes of 10k, so taking away
  // set.002 leaves a gap with further volumes behind it and not just a short set.
  WriteText(Path("src/big.bin"), std::string(50000, 'z'));
  ASSERT_EQ(Run({"a", "set.lbx", "src", "-v10k", "-m0"}).exitCode, 0);
  ASSERT_TRUE(fs::exists(Path("set.003")));
  fs::remove(Path("set.002"));
  for (const std::vector<std::string>& command :
       {std::vector<std::string>{"x", "set.lbx", "-oout"}, std::vector<std::string>{"t", "set.lbx"}}) {
    const ToolRun run = Run(command);
    EXPECT_EQ(run.exitCode, 8) << command[0];
    EXPECT_NE(run.err.find("Error (28149) in set.lbx."), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("set.002"), std::string::npos) << run.err;
  }
}

// Stores the packed bytes of every entry enciphered with AES-128 under a password.
class AesStage final : public ArchiveStage {
 public:
  explicit AesStage(const std::string& password) : password_(password) {}
  // Reads the entry's whole packed data, enciphers it in place and hands it back as the
  // replacement source. The buffer is sized from header.packedSize, which must therefore be right
  // on entry; the length does not change, so the field is left as it is.
  ResultCode OnEntryData(FileHeaderFields& header, EntryDataSource& plain,
                         std::unique_ptr<EntryDataSource>& replacement) override {
    std::vector<std::uint8_t>& bytes = stored_.emplace_back(header.packedSize);
    // An empty entry skips the read. Any count other than the full size, be it a short read or an
    // error value, ends the entry with a file access error.
    if (!bytes.empty() && plain.Read(bytes.data(), static_cast<std::uint32_t>(bytes.size())) !=
                              static_cast<std::int64_t>(bytes.size())) {
      return kResultFileAccess;
    }
    AesKeySchedule key;
    SetupAesKey(password_.data(), static_cast<std::uint32_t>(password_.size()), kAesEncipher, kCipherAes128, &key);
    AesEncrypt(bytes.data(), static_cast<std::uint32_t>(bytes.size()), &key);
    // The flag is added to those already set, and marks the entry as enciphered for whoever reads
    // the archive.
    header.flags |= format::kFileAes128;
    replacement = std::make_unique<MemoryDataSource>(bytes);
    return kResultOk;
  }

 private:
  std::string password_;
  // One buffer per entry, kept as long as the stage lives. Adding to a list does not move its
  // earlier elements, so references to them stay valid while more entries arrive.
  std::list<std::vector<std::uint8_t>> stored_;
};

TEST_F(FailureTest, PasswordsFromTheCommandLine) {
  // Declared before the writer, which gets its address through the options: locals are destroyed
  // in reverse order, so the stage outlives the writer.
  AesStage stage("secret");
  ArchiveWriterOptions options;
  options.stage = &stage;
  ArchiveWriter writer;
  ASSERT_EQ(writer.Create(Path("locked.lbx").string(), options), kResultOk);
  FileEntry entry;
  entry.header.name = "inside.txt";
  const std::string text(64, 'q');  // whole AES blocks
  ASSERT_EQ(writer.AddStoredFile(entry, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size())),
            kResultOk);
  ASSERT_EQ(writer.Finish(), kResultOk);

  const ToolRun right = Run({"x", "locked.lbx", "-psecret", "-oout"});
  EXPECT_EQ(right.exitCode, 0) << right.err;
  EXPECT_EQ(ReadText(Path("out/inside.txt")), text);

  // A wrong password and none at all must end alike. The size printed on failure tells them apart:
  // 3 words with the wrong password, 2 without one.
  for (const std::vector<std::string>& command : {std::vector<std::string>{"t", "locked.lbx", "-pwrong"},
                                                  std::vector<std::string>{"t", "locked.lbx"}}) {
    const ToolRun run = Run(command);
    EXPECT_EQ(run.exitCode, 8) << command.size();
    EXPECT_NE(run.err.find("This archive is password protected."), std::string::npos) << run.err;
  }
}

TEST_F(FailureTest, CommandLinesThatCannotBeCarriedOut) {
  const struct {
    std::vector<std::string> command;
    const char* message;
  } cases[] = {
      {{"a", "arc.lbx", "src", "-m5"}, "a.txt is not a RIFF/WAVE file"},
      {{"a", "arc.lbx", "src", "-q"}, "unknown switch: -q"},
      {{"x", "arc.lbx", "-s"}, "does not apply"},
      {{"a", "arc.lbx", "src", "-v0"}, "unknown switch: -v0"},
      {{"z", "arc.lbx"}, "unknown command: z"},
      {{"x"}, "no archive given"},
      {{"a", "arc.lbx"}, "nothing to add"},
      {{"a", "arc.lbx", "no-such-file"}, "cannot read no-such-file"},
  };
  for (const auto& c : cases) {
    const ToolRun run = Run(c.command);
    EXPECT_NE(run.exitCode, 0) << c.message;
    EXPECT_NE(run.err.find(c.message), std::string::npos)
        << c.message << ": exit code " << run.exitCode << ", error output \"" << run.err << "\", output \"" << run.out
        << "\"";
    // Nothing is cleaned up between rows, so an archive left by one case would make the later ones
    // fail here too.
    EXPECT_FALSE(fs::exists(Path("arc.lbx"))) << c.message;
  }
  // The table asks only for a nonzero exit code; these two runs pin the exact ones, 7 for a file
  // the method refuses and 5 for a file that cannot be read.
  EXPECT_EQ(Run({"a", "arc.lbx", "src", "-m5"}).exitCode, 7);
  EXPECT_EQ(Run({"a", "arc.lbx", "no-such-file"}).exitCode, 5);

  // An archive is replaced only with -y.
  ASSERT_EQ(Run({"a", "arc.lbx", "src/a.txt"}).exitCode, 0);
  // The second archive holds a different file from the first, so the listing at the end can tell
  // replacing from adding.
  const ToolRun again = Run({"a", "arc.lbx", "src/b.txt"});
  EXPECT_EQ(again.exitCode, 7);
  EXPECT_NE(again.err.find("-y replaces it"), std::string::npos) << again.err;
  ASSERT_EQ(Run({"a", "-y", "arc.lbx", "src/b.txt"}).exitCode, 0);
  const ToolRun list = Run({"l", "arc.lbx"});
  EXPECT_NE(list.out.find("b.txt"), std::string::npos) << list.out;
  EXPECT_EQ(list.out.find("a.txt"), std::string::npos) << list.out;
}

// The Windows-only package options on a stub that is no Windows program, and
// their values checked before anything is written.
TEST_F(FailureTest, WindowsPackageOptionsAreRefusedWhereTheyCannotApply) {
  // The literal is split because E is a hex digit and would otherwise be taken into the \x escape.
  // The four signature bytes and 4092 zeros make 4096 bytes.
  WriteText(Path("linux-stub"), "\x7F" "ELF" + std::string(4092, '\0'));
  WriteText(Path("app.ico"), "not an icon");
  // The messages also show the order of the checks. ProductName=Demo is well formed and is refused
  // because of the stub, while Comments=Demo and FileVersion=latest are refused for their own key
  // or value although the stub is the same.
  const struct {
    std::vector<std::string> options;
    const char* message;
  } cases[] = {
      {{"--elevate"}, "--elevate is for Windows packages: a Linux package runs with the rights of whoever starts it"},
      {{"--icon", "app.ico"}, "the icon app.ico is not an icon file (.ico)"},
      {{"--version-info", "ProductName=Demo"}, "--version-info is for Windows packages"},
      {{"--version-info", "Comments=Demo"}, "--version-info knows no key \"Comments\""},
      {{"--version-info", "FileVersion=latest"}, "must begin with a version of up to four numbers"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> command = {"sfx", "pkg", "src", "--stub", "linux-stub"};
    command.insert(command.end(), c.options.begin(), c.options.end());
    const ToolRun run = Run(command);
    EXPECT_EQ(run.exitCode, 7) << c.message;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_FALSE(fs::exists(Path("pkg")));
  }
  const ToolRun help = Run({"sfx", "--help"});
  for (const char* item : {"--icon FILE.ico", "--version-info KEY=VALUE", "--elevate", "A packager wants it when"}) {
    EXPECT_NE(help.out.find(item), std::string::npos) << item;
  }
}

TEST_F(FailureTest, HelpListsEveryCommandAndSwitch) {
  const ToolRun help = Run({"--help"});
  EXPECT_EQ(help.exitCode, 0);
  // The blanks around the command letters matter: a bare "a" would be found in almost any word of
  // the help.
  for (const char* item : {"  a ", "  x ", "  e ", "  t ", "  l ", "-m0 .. -m7", "-mx1 .. -mx9", "-v<size>", "-s ",
                           "-c <file>", "-x<mask>", "-o<folder>", "-p<password>", "-y ", "--help"}) {
    EXPECT_NE(help.out.find(item), std::string::npos) << item;
  }
  // Without arguments the tool prints the same help; only the text is compared here, not the exit
  // code.
  EXPECT_EQ(Run({}).out, help.out);
  const ToolRun version = Run({"--version"});
  EXPECT_EQ(version.exitCode, 0);
  // Searching backwards from position 0 can match only at the very start, so this tests for a
  // prefix.
  EXPECT_EQ(version.out.rfind("lbx ", 0), 0u) << version.out;
  // Any digit will do, so the test need not change with the version number.
  EXPECT_NE(version.out.find_first_of("0123456789"), std::string::npos) << version.out;
}

}  // namespace
}  // namespace lbx::test
