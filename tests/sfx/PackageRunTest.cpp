// Whole packages as a user meets them: built by lbx sfx from a folder, then
// started as programs of their own. Natively they carry the Linux stub; in the
// Windows build lbxsfx.exe, and the test program itself runs under Wine.
//
// Every package runs with a bounded wait: a message box in silent mode would
// wait for a click that never comes (under Wine with a display), so a hang
// fails the test. Natively a box is a line on standard error, so silent runs
// must also leave their output empty.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "packer/SettingsBlockWriter.h"
#include "platform/ChildProcess.h"
#include "startup/SettingsBlock.h"
#include "startup/SettingsFields.h"
#include "tests/sfx/SfxTestSupport.h"

namespace lbx {
namespace {

namespace fs = test::fs;

// Where the stub's own scan finds the settings block of a package. The stub's
// code holds the magic text too (past 50,000 once it is large enough), so a
// plain text search could land inside the program.
std::size_t SettingsBlockOffset(const std::string& package) {
  if (package.size() <= kSettingsSearchStart) return std::string::npos;
  const std::size_t n = std::min<std::size_t>(package.size() - kSettingsSearchStart, kSettingsWindowSize);
  const std::int64_t i = FindSettingsHead(reinterpret_cast<const unsigned char*>(package.data()) + kSettingsSearchStart,
                                          static_cast<std::uint32_t>(n));
  return i < 0 ? std::string::npos : kSettingsSearchStart + static_cast<std::size_t>(i);
}

constexpr std::uint32_t kPatience = 60000;  // ms; ample for Wine's start-up

struct PackageRun {
  bool finished = false;
  std::uint32_t exitCode = 0;
  std::string output;  // standard output and standard error together
};

// The exit code of a start-up error kind as the process reports it: the full
// 32 bits on Windows, the low 8 bits on Linux.
std::uint32_t KindExitCode(int kind) {
#ifdef _WIN32
  return static_cast<std::uint32_t>(kind);
#else
  return static_cast<std::uint32_t>(kind) & 0xFFu;
#endif
}

class PackageRunTest : public test::SfxScratchTest {
 protected:
  void SetUp() override {
    SfxScratchTest::SetUp();
    source_ = root_ / "src";
    test::WriteText(source_ / "readme.txt", "Read me first.\n");
    test::WriteText(source_ / "docs" / "guide.txt", std::string(3000, 'g'));
    fs::create_directories(source_ / "empty");
    test::PlaceProbe(source_ / "bin", "probe");
  }

  static PackageRun Execute(const fs::path& program, const std::vector<std::string>& arguments, const fs::path& folder) {
    std::vector<const char*> pointers;
    for (const std::string& argument : arguments) pointers.push_back(argument.c_str());
    const fs::path output = folder / ".run-output";
    const platform::ChildOutcome outcome =
        platform::RunChildProcess(program.string().c_str(), pointers.data(), static_cast<int>(pointers.size()),
                                  folder.string().c_str(), output.string().c_str(), kPatience);
    PackageRun run;
    run.finished = outcome.started && outcome.finished;
    run.exitCode = outcome.exitCode;
    run.output = test::ReadText(output);
    fs::remove(output);
    return run;
  }

  // lbx sfx PACKAGE src OPTIONS..., with the stub of this build.
  PackageRun MakePackage(const fs::path& package, std::vector<std::string> options) {
    std::vector<std::string> arguments = {"sfx", package.string(), source_.string()};
#ifndef _WIN32
    options.push_back("--linux");
#endif
    arguments.insert(arguments.end(), options.begin(), options.end());
    return Execute(LBX_TOOL_PATH, arguments, root_);
  }

  fs::path BuiltPackage(const std::string& name, const std::vector<std::string>& options) {
    const fs::path package = root_ / "packages" / (name + test::kExecutableSuffix);
    fs::create_directories(package.parent_path());
    const PackageRun made = MakePackage(package, options);
    EXPECT_TRUE(made.finished);
    EXPECT_EQ(made.exitCode, 0u) << made.output;
    return package;
  }

  // Starts a package from the scratch folder, as a user would.
  PackageRun Start(const fs::path& package) { return Execute(package, {}, root_); }

  fs::path source_;
};

TEST_F(PackageRunTest, SilentPackagesExtractIntoTheirTarget) {
  const std::string unique = root_.filename().string() + "-temp";
  const struct {
    const char* name;
    std::string target;      // --target as the packager writes it
    fs::path expectedFolder;
  } cases[] = {
      {"absolute", (root_ / "absolute target").string(), root_ / "absolute target"},
      // The macro in another case and with a doubled backslash after it.
      {"temp", "%tEMP%\\\\" + unique, fs::temp_directory_path() / unique},
      // No target: the folder that holds the package.
      {"beside", "", root_ / "packages"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path package = BuiltPackage(c.name, {"--silent", "--target", c.target});
    const PackageRun run = Start(package);
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_EQ(run.output, "") << "silent mode shows nothing";
    EXPECT_EQ(test::Tree(c.expectedFolder / "src"), test::Tree(source_));
    std::error_code ignored;
    fs::remove_all(c.expectedFolder / "src", ignored);
  }
  fs::remove_all(fs::temp_directory_path() / unique);
}

// Packages are solid unless -s- says otherwise, and extract either way.
TEST_F(PackageRunTest, PackagesAreSolidUnlessTold) {
  const struct {
    const char* name;
    std::vector<std::string> options;
    const char* listed;
  } cases[] = {
      {"solid", {}, "Solid: yes"},
      {"plain", {"-s-"}, "Solid: no"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path target = root_ / c.name;
    std::vector<std::string> options = c.options;
    options.insert(options.end(), {"--silent", "--target", target.string()});
    const fs::path package = BuiltPackage(c.name, options);
    const PackageRun listed = Execute(LBX_TOOL_PATH, {"l", package.string()}, root_);
    EXPECT_NE(listed.output.find(c.listed), std::string::npos) << listed.output;
    const PackageRun run = Start(package);
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_EQ(test::Tree(target / "src"), test::Tree(source_));
  }
}

TEST_F(PackageRunTest, SilentPackageStartsItsProgramInTheTargetFolder) {
  const fs::path target = root_ / "target";
  const fs::path package = BuiltPackage(
      "run", {"--silent", "--target", target.string(), "--run",
              std::string("src\\bin\\probe") + test::kExecutableSuffix + "|alpha \"two words\" x\\y"});
  const PackageRun run = Start(package);
  ASSERT_TRUE(run.finished);
  EXPECT_EQ(run.exitCode, 0u) << run.output;
  const test::ProbeRecord record = test::WaitForProbeRecord(target / "src" / "bin");
  ASSERT_TRUE(record.found);
  EXPECT_TRUE(fs::equivalent(record.workingFolder, target)) << record.workingFolder;
  EXPECT_EQ(record.arguments, (std::vector<std::string>{"alpha", "two words", "x\\y"}));
}

TEST_F(PackageRunTest, SilentPackageWhoseProgramIsMissingEndsWith8) {
  const fs::path package =
      BuiltPackage("missing", {"--silent", "--target", (root_ / "t").string(), "--run", "src\\no-such-program"});
  const PackageRun run = Start(package);
  ASSERT_TRUE(run.finished);
  EXPECT_EQ(run.exitCode, 8u);  // 28007
  EXPECT_EQ(run.output, "");
  EXPECT_EQ(test::Tree(root_ / "t" / "src"), test::Tree(source_)) << "the files are extracted all the same";
}

// Damage in the archive and files cut short: the mapped exit code, no box.
TEST_F(PackageRunTest, DamagedAndTruncatedPackagesEndWithTheirExitCode) {
  // Stored (-m0), so that the damage can be aimed at a file's bytes.
  const fs::path package = BuiltPackage("intact", {"--silent", "--target", (root_ / "out").string(), "-m0"});
  const std::string bytes = test::ReadText(package);
  const std::size_t readme = bytes.find("Read me first.");
  const std::size_t block = SettingsBlockOffset(bytes);
  const std::size_t mainHeader = bytes.find("-lbx-", block) - 7;
  ASSERT_NE(readme, std::string::npos);
  ASSERT_NE(block, std::string::npos);
  const struct {
    const char* name;
    std::string content;
    std::uint32_t exitCode;
  } cases[] = {
      {"a flipped data byte", std::string(bytes).replace(readme + 3, 1, "X"), 4},  // 28063
      {"cut inside a file's data", bytes.substr(0, readme + 5), 4},
      {"cut behind the settings block", bytes.substr(0, mainHeader), 3},  // 28089
      {"a damaged main header", std::string(bytes).replace(mainHeader + 10, 1, "\x7F"), 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path damaged = root_ / "packages" / (std::string("damaged") + test::kExecutableSuffix);
    test::WriteText(damaged, c.content);
    fs::permissions(damaged, fs::perms::owner_all);
    const PackageRun run = Start(damaged);
    ASSERT_TRUE(run.finished) << "the package hangs (a message box?)";
    EXPECT_EQ(run.exitCode, c.exitCode);
    EXPECT_EQ(run.output, "");
    fs::remove(damaged);
  }
}

// Start-up errors always show their built-in message, so this test runs only
// where a box cannot wait for a click: natively (the message goes to standard
// error) and under Wine without a display (the box gives up at once).
TEST_F(PackageRunTest, StartupErrorsEndWithTheirKind) {
#ifdef _WIN32
  const char* display = std::getenv("DISPLAY");
  if (display != nullptr && display[0] != '\0') GTEST_SKIP() << "a display is open: the boxes would wait for a click";
#endif
  const std::string stub = test::ReadText(LBX_STUB_PATH);
  const std::vector<std::uint8_t> stubBytes(stub.begin(), stub.end());
  // A table without text 73 does not load.
  const std::string reference = test::ReadText(fs::path(LBX_TEST_DATA_DIR).parent_path().parent_path() / "data" /
                                               "lbx-english.ini");
  std::string broken = reference;
  const std::size_t key73 = broken.find("\n73");
  ASSERT_NE(key73, std::string::npos);
  broken.replace(key73, 3, "\n;73");
  std::vector<std::uint8_t> block;
  static SfxSettings settings{};
  ASSERT_EQ(WriteSettingsBlock(broken, settings, &block), SettingsWriteResult::Ok);
  std::vector<std::uint8_t> brokenPackage;
  ASSERT_EQ(BuildPackage(stubBytes, block, {}, &brokenPackage), SettingsWriteResult::Ok);

  const std::string intact = test::ReadText(BuiltPackage("intact", {"--silent"}));
  const std::size_t head = SettingsBlockOffset(intact);
  ASSERT_NE(head, std::string::npos);

  const char* const kNoBlock = "Could not locate meta data.";
  const char* const kNoTable = "Could not locate meta data for language settings.";
  const struct {
    const char* name;
    std::string content;
    int kind;
    const char* message;
  } cases[] = {
      {"the stub without a settings block", stub, -1, kNoBlock},
      {"cut inside the block's head", intact.substr(0, head + 10), -1, kNoBlock},
      {"a language table that does not load", std::string(brokenPackage.begin(), brokenPackage.end()), -2, kNoTable},
      {"cut inside the language table", intact.substr(0, head + 400), -2, kNoTable},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path package = root_ / (std::string("startup") + test::kExecutableSuffix);
    test::WriteText(package, c.content);
    fs::permissions(package, fs::perms::owner_all);
    const PackageRun run = Start(package);
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, KindExitCode(c.kind));
#ifndef _WIN32
    EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output;
#endif
  }
}

#ifndef _WIN32
// Natively the main dialog is the terminal flow; without a terminal it takes
// its defaults at once, so the frame around it can be seen on standard error.
TEST_F(PackageRunTest, InteractivePackageReportsItsOutcome) {
  const fs::path target = root_ / "interactive";
  const fs::path summary = BuiltPackage("summary", {"--target", target.string(), "-m0"});
  PackageRun run = Start(summary);
  ASSERT_TRUE(run.finished);
  EXPECT_EQ(run.exitCode, 0u);
  EXPECT_EQ(test::Tree(target / "src"), test::Tree(source_));
  // src, readme.txt, docs, guide.txt, empty, bin, probe: seven entries.
  EXPECT_NE(run.output.find("Information: summary: 7 file(s)/folder(s) extracted/tested."), std::string::npos)
      << run.output;

  // A failure shows its message (no caption: the platform's default) instead.
  std::string bytes = test::ReadText(summary);
  bytes.replace(bytes.find("Read me first.") + 1, 1, "X");
  const fs::path damaged = root_ / "packages" / "damaged";
  test::WriteText(damaged, bytes);
  fs::permissions(damaged, fs::perms::owner_all);
  fs::remove_all(target);
  run = Start(damaged);
  ASSERT_TRUE(run.finished);
  EXPECT_EQ(run.exitCode, 4u);
  EXPECT_NE(run.output.find("\nCRC-Error.\n"), std::string::npos) << run.output;
}

TEST_F(PackageRunTest, InteractivePackageStartsItsProgramInTheProgramsFolder) {
  const fs::path target = root_ / "interactive";
  const fs::path package = BuiltPackage("run", {"--target", target.string(), "--run", "src/bin/probe|one two"});
  const PackageRun run = Start(package);
  ASSERT_TRUE(run.finished);
  EXPECT_EQ(run.exitCode, 0u);
  const test::ProbeRecord record = test::WaitForProbeRecord(target / "src" / "bin");
  ASSERT_TRUE(record.found);
  EXPECT_TRUE(fs::equivalent(record.workingFolder, target / "src" / "bin")) << record.workingFolder;
  EXPECT_EQ(record.arguments, (std::vector<std::string>{"one", "two"}));
  EXPECT_EQ(run.output.find("extracted/tested"), std::string::npos) << "no summary when a program is run";
}

// A signed package: the terminal flow shows the signer before it extracts; a
// package altered anywhere, its program included, asks whether to go on.
TEST_F(PackageRunTest, SignedPackageShowsItsSignature) {
  const std::string rootKey = LBX_TEST_ROOT_KEY;
  if (rootKey.empty()) GTEST_SKIP() << "this build's root key has no private half here";
  const std::string signerKey = std::string(LBX_TEST_SIGNING_DIR) + "/signer-a.pem";
  const fs::path certificate = root_ / "signer.cert";
  const PackageRun certified = Execute(LBX_TOOL_PATH,
                                       {"certify", "--root", rootKey, "--key", signerKey, "--name", "Package Signer",
                                        certificate.string()},
                                       root_);
  ASSERT_EQ(certified.exitCode, 0u) << certified.output;
  const fs::path target = root_ / "signed-out";
  const fs::path package = BuiltPackage(
      "signed", {"--target", target.string(), "--sign", signerKey, "--certificate", certificate.string()});
  PackageRun run = Start(package);
  ASSERT_TRUE(run.finished);
  EXPECT_EQ(run.exitCode, 0u) << run.output;
  EXPECT_NE(run.output.find("contains a valid digital signature. This archive was created on "), std::string::npos)
      << run.output;
  EXPECT_NE(run.output.find(" by Package Signer and was not altered."), std::string::npos) << run.output;
  EXPECT_EQ(test::Tree(target / "src"), test::Tree(source_));
  const PackageRun listed = Execute(LBX_TOOL_PATH, {"l", package.string()}, root_);
  EXPECT_NE(listed.output.find("Signature: valid, signed by Package Signer"), std::string::npos) << listed.output;

  // One byte of the stub's own code.
  std::string bytes = test::ReadText(package);
  bytes[1000] = static_cast<char>(bytes[1000] ^ 0x01);
  const fs::path altered = root_ / "packages" / "altered";
  test::WriteText(altered, bytes);
  fs::permissions(altered, fs::perms::owner_all);
  fs::remove_all(target);
  run = Start(altered);
  ASSERT_TRUE(run.finished);
  EXPECT_NE(run.output.find("This archive was altered and contains a broken digital signature!"), std::string::npos)
      << run.output;
  EXPECT_EQ(run.output.find("contains a valid digital signature"), std::string::npos) << run.output;
  const PackageRun tested = Execute(LBX_TOOL_PATH, {"t", altered.string()}, root_);
  EXPECT_EQ(tested.exitCode, 8u) << tested.output;
  EXPECT_NE(tested.output.find("signature is broken"), std::string::npos) << tested.output;
}

// Made silent by a switch, a package the packager made interactive still
// checks its signature, and nobody being there to accept a broken one, the
// run ends with it.
TEST_F(PackageRunTest, SilentSwitchStillChecksTheSignature) {
  const std::string rootKey = LBX_TEST_ROOT_KEY;
  if (rootKey.empty()) GTEST_SKIP() << "this build's root key has no private half here";
  const std::string signerKey = std::string(LBX_TEST_SIGNING_DIR) + "/signer-a.pem";
  const fs::path certificate = root_ / "signer.cert";
  ASSERT_EQ(Execute(LBX_TOOL_PATH,
                    {"certify", "--root", rootKey, "--key", signerKey, "--name", "Package Signer",
                     certificate.string()},
                    root_)
                .exitCode,
            0u);
  const fs::path target = root_ / "signed-out";
  const fs::path package = BuiltPackage(
      "signed", {"--target", target.string(), "--sign", signerKey, "--certificate", certificate.string()});
  std::string bytes = test::ReadText(package);
  bytes[1000] = static_cast<char>(bytes[1000] ^ 0x01);
  const fs::path altered = root_ / "packages" / "altered";
  test::WriteText(altered, bytes);
  fs::permissions(altered, fs::perms::owner_all);
  PackageRun run = Execute(altered, {"-s"}, root_);
  EXPECT_EQ(run.exitCode, 8u) << run.output;  // 28118
  EXPECT_EQ(run.output, "");
  EXPECT_FALSE(fs::exists(target));
  run = Execute(package, {"-s"}, root_);
  EXPECT_EQ(run.exitCode, 0u) << run.output;
  EXPECT_EQ(run.output, "") << "a valid signature is not shown";
  EXPECT_EQ(test::Tree(target / "src"), test::Tree(source_));
}
#endif

// The administrator's switches, alone and together, on packages the packager
// made interactive (so that a silent run shows it came from the switch) or
// silent (so that a refused command line is seen not to extract). Every run
// is one that shows no box on either system.
TEST_F(PackageRunTest, SwitchesAloneAndCombined) {
  const fs::path settingsTarget = root_ / "settings target";
  const fs::path interactive = BuiltPackage("interactive", {"--target", settingsTarget.string()});
  const fs::path silent = BuiltPackage("silent", {"--silent", "--target", settingsTarget.string()});
  const std::string unique = root_.filename().string() + "-switch";
  const fs::path admin = root_ / "admin folder";
  const struct {
    const char* name;
    const fs::path* package;
    std::vector<std::string> arguments;
    std::uint32_t exitCode;
    fs::path extractedTo;  // empty: nothing may be extracted anywhere
    const char* output;    // a text the output must hold, or "" for none at all
  } cases[] = {
      {"-s", &interactive, {"-s"}, 0, settingsTarget, ""},
      {"/S with /D=", &interactive, {"/S", "/D=" + admin.string()}, 0, admin, ""},
      {"-s -d", &interactive, {"-s", "-d", admin.string()}, 0, admin, ""},
      {"-d with a macro", &silent, {"-d", "%Temp%\\" + unique}, 0, fs::temp_directory_path() / unique, ""},
      {"-l", &interactive, {"-l"}, 0, {}, "        3000  src\\docs\\guide.txt"},
      {"/L on a silent package", &silent, {"/L"}, 0, {}, "src\\readme.txt"},
      {"-t -s", &interactive, {"-t", "-s"}, 0, {}, ""},
      {"-l -t -s", &interactive, {"-l", "-t", "-s"}, 0, {}, "src\\empty\\"},
      {"-h", &silent, {"-h"}, 0, {}, "Usage: silent"},
      {"/?", &silent, {"/?"}, 0, {}, "/D=FOLDER"},
      {"--help", &interactive, {"--help", "-s"}, 0, {}, "-d FOLDER"},
      {"unknown", &silent, {"-x"}, 8, {}, "Unknown switch: -x"},
      {"unknown after good ones", &silent, {"/S", "/Y", "/Q"}, 8, {}, "Unknown switch: /Q"},
      {"a bare word", &silent, {"folder"}, 8, {}, "Unknown switch: folder"},
      {"-d without its folder", &silent, {"-s", "-d"}, 8, {}, "-d needs a value."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const PackageRun run = Execute(*c.package, c.arguments, root_);
    ASSERT_TRUE(run.finished) << "the package hangs (a message box?)";
    EXPECT_EQ(run.exitCode, c.exitCode) << run.output;
    if (c.output[0] == '\0') {
      EXPECT_EQ(run.output, "");
    } else {
      EXPECT_NE(run.output.find(c.output), std::string::npos) << run.output;
    }
    if (!c.extractedTo.empty()) {
      EXPECT_EQ(test::Tree(c.extractedTo / "src"), test::Tree(source_));
    }
    for (const fs::path& folder : {settingsTarget, admin, fs::temp_directory_path() / unique}) {
      if (folder != c.extractedTo) {
        EXPECT_FALSE(fs::exists(folder)) << folder;
      }
      std::error_code ignored;
      fs::remove_all(folder, ignored);
    }
  }
}

// -y, -p and -n where the settings would decide otherwise; -t on a damaged package.
TEST_F(PackageRunTest, SwitchesAnswerWhatThePackageWouldAsk) {
  const fs::path target = root_ / "target";
  // Mode 1: silent does not replace without asking there, so the question would come.
  // Stored, so that the damage below lands in the file's own bytes.
  const fs::path asking = BuiltPackage("asking", {"--mode", "1", "--target", target.string(), "-m0"});
  test::WriteText(target / "src" / "readme.txt", "old");
  PackageRun run = Execute(asking, {"/S", "/Y"}, root_);
  ASSERT_TRUE(run.finished) << "a replace question came";
  EXPECT_EQ(run.exitCode, 0u) << run.output;
  EXPECT_EQ(test::Tree(target / "src"), test::Tree(source_));

  const fs::path locked = BuiltPackage("locked", {"-pVery Secret", "-mhe"});
  run = Execute(locked, {"-s", "-p", "Very Secret", "-d", (root_ / "unlocked").string()}, root_);
  ASSERT_TRUE(run.finished) << "a password question came";
  EXPECT_EQ(run.exitCode, 0u) << run.output;
  EXPECT_EQ(test::Tree(root_ / "unlocked" / "src"), test::Tree(source_));
  run = Execute(locked, {"-p", "Very Secret", "-l"}, root_);
  EXPECT_EQ(run.exitCode, 0u) << run.output;
  EXPECT_NE(run.output.find("src\\docs\\guide.txt"), std::string::npos) << run.output;

  // The program of --run starts after a silent extraction unless -n says not to.
  const fs::path running = root_ / "running";
  const fs::path withProgram =
      BuiltPackage("program", {"--target", running.string(), "--run", std::string("src\\bin\\probe") + test::kExecutableSuffix});
  run = Execute(withProgram, {"-s", "-n"}, root_);
  EXPECT_EQ(run.exitCode, 0u) << run.output;
  EXPECT_EQ(test::Tree(running / "src"), test::Tree(source_));
  EXPECT_FALSE(test::WaitForProbeRecord(running / "src" / "bin", 20).found) << "the program was started";
  fs::remove_all(running);
  run = Execute(withProgram, {"-s"}, root_);
  EXPECT_EQ(run.exitCode, 0u) << run.output;
  EXPECT_TRUE(test::WaitForProbeRecord(running / "src" / "bin").found);

  std::string bytes = test::ReadText(asking);
  bytes.replace(bytes.find("Read me first.") + 2, 1, "X");
  const fs::path damaged = root_ / "packages" / (std::string("damaged") + test::kExecutableSuffix);
  test::WriteText(damaged, bytes);
  fs::permissions(damaged, fs::perms::owner_all);
  fs::remove_all(target);
  run = Execute(damaged, {"-t", "-s"}, root_);
  EXPECT_EQ(run.exitCode, 4u) << run.output;
  EXPECT_FALSE(fs::exists(target)) << "a test writes nothing";
}

TEST_F(PackageRunTest, LbxReadsPackagesLikeArchives) {
  const fs::path package = BuiltPackage("readable", {"--silent"});
  const PackageRun listed = Execute(LBX_TOOL_PATH, {"l", package.string()}, root_);
  EXPECT_EQ(listed.exitCode, 0u);
  EXPECT_NE(listed.output.find("src\\docs\\guide.txt"), std::string::npos) << listed.output;
  EXPECT_EQ(Execute(LBX_TOOL_PATH, {"t", package.string()}, root_).exitCode, 0u);
  const PackageRun extracted = Execute(LBX_TOOL_PATH, {"x", package.string(), "-o" + (root_ / "x").string()}, root_);
  EXPECT_EQ(extracted.exitCode, 0u) << extracted.output;
  EXPECT_EQ(test::Tree(root_ / "x" / "src"), test::Tree(source_));
}

TEST_F(PackageRunTest, LbxSfxRefusesPackagesTheStubCannotRead) {
  // A stub so large that the archive would start beyond the first 262,144 bytes.
  const fs::path bigStub = root_ / "big-stub";
  test::WriteText(bigStub, std::string(260000, '\0'));
  const fs::path tooLate = root_ / "too-late";
  PackageRun run = Execute(LBX_TOOL_PATH, {"sfx", tooLate.string(), source_.string(), "--stub", bigStub.string()}, root_);
  EXPECT_EQ(run.exitCode, 7u);
  EXPECT_NE(run.output.find("262144"), std::string::npos) << run.output;
  EXPECT_FALSE(fs::exists(tooLate));

  // A language table the stub would not load.
  const fs::path table = root_ / "broken.ini";
  test::WriteText(table, "[description]\n0=Broken\n[data]\n0=Ok\n");
  run = MakePackage(root_ / "broken", {"--language", table.string()});
  EXPECT_EQ(run.exitCode, 7u);
  EXPECT_NE(run.output.find("does not load"), std::string::npos) << run.output;
  EXPECT_FALSE(fs::exists(root_ / "broken"));

  // A package as the stub of another: the stub would read the old settings.
  const fs::path tiny = root_ / "tiny";
  test::WriteText(tiny / "a.txt", "a");
  const fs::path smallStub = root_ / "small-stub";
  const fs::path first = root_ / "first";
  run = Execute(LBX_TOOL_PATH, {"sfx", first.string(), tiny.string(), "--stub", smallStub.string()}, root_);
  EXPECT_EQ(run.exitCode, 5u) << "a stub that is not there";
  EXPECT_NE(run.output.find("cannot read the stub"), std::string::npos) << run.output;
  test::WriteText(smallStub, std::string(1000, '\0'));
  ASSERT_EQ(Execute(LBX_TOOL_PATH, {"sfx", first.string(), tiny.string(), "--stub", smallStub.string()}, root_)
                .exitCode,
            0u);
  run = Execute(LBX_TOOL_PATH, {"sfx", (root_ / "second").string(), tiny.string(), "--stub", first.string()},
                root_);
  EXPECT_EQ(run.exitCode, 7u);
  EXPECT_NE(run.output.find("settings block of its own"), std::string::npos) << run.output;

  // Texts beyond what a settings block holds.
  run = MakePackage(root_ / "long", {"--target", std::string(300, 'd')});
  EXPECT_EQ(run.exitCode, 7u);
  EXPECT_NE(run.output.find("at most 255"), std::string::npos) << run.output;
}

}  // namespace
}  // namespace lbx
