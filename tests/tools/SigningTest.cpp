// Signing from the command line: lbx certify, lbx a --sign, what lbx l and
// lbx t say about a valid and a broken signature, and the command lines that
// cannot be carried out, each with its message.
#include <gtest/gtest.h>

#include "ToolRunner.h"

namespace lbx::test {
namespace {

// Drives the built program through Run and judges it by exit code and message text: 8 for a broken
// signature, 4 for a damaged entry, 7 for a refused command line. SetUp has to certify signerA
// first, because the tests sign with that key and the a.cert it leaves in the scratch folder. Two
// tests then damage the signed bytes on disk and compare a strict run with one that ignores the
// broken signature.
class SigningTest : public ToolTest {
 protected:
  void SetUp() override {
    ToolTest::SetUp();
    // The skip returns from SetUp and keeps the test body from running, but TearDown still runs
    // and needs the root_ that the base SetUp has just set.
    if (std::string(LBX_TEST_ROOT_KEY).empty()) GTEST_SKIP() << "this build's root key has no private half here";
    WriteText(Path("src/a.txt"), std::string(3000, 'a'));
    WriteText(Path("src/b.txt"), "bee");
    root = Native(LBX_TEST_ROOT_KEY);
    signerA = Native(LBX_TEST_SIGNING_DIR "/signer-a.pem");
    signerB = Native(LBX_TEST_SIGNING_DIR "/signer-b.pem");
    const ToolRun certified = Run({"certify", "--root", root, "--key", signerA, "--name", "Tool Signer", "a.cert"});
    ASSERT_EQ(certified.exitCode, 0) << certified.err;
  }

  // The build's Linux paths as the program sees them (under Wine: drive Z:).
  static std::string Native(std::string path) {
#ifdef _WIN32
    // The prefix is added unconditionally, so pass an absolute path with slashes, and only once:
    // /keys/a.pem becomes Z:\keys\a.pem.
    path = "Z:" + path;
    for (char& c : path) c = c == '/' ? '\\' : c;
#endif
    return path;
  }

  // Key paths have to be absolute, since Run changes into the scratch folder; the certificates are
  // plain names inside it.
  std::string root, signerA, signerB;
};

TEST_F(SigningTest, SignedArchiveListsAndTestsWithItsSigner) {
  for (const char* digest : {"sha512", "sha256", "md5"}) {
    // The second and third rounds find the archive of the round before, hence -y: standard input
    // is empty and could not answer a question.
    const ToolRun made =
        Run({"a", "-y", "signed.lbx", "src", "--sign", signerA, "--certificate", "a.cert", "--digest", digest});
    ASSERT_EQ(made.exitCode, 0) << made.err;
    EXPECT_NE(made.out.find("Signed by Tool Signer"), std::string::npos) << made.out;
    const ToolRun listed = Run({"l", "signed.lbx"});
    EXPECT_EQ(listed.exitCode, 0) << listed.err;
    EXPECT_NE(listed.out.find("Signature: valid, signed by Tool Signer on "), std::string::npos) << listed.out;
    const ToolRun tested = Run({"t", "signed.lbx"});
    EXPECT_EQ(tested.exitCode, 0) << tested.err;
    EXPECT_NE(tested.out.find("Signature: valid, signed by Tool Signer"), std::string::npos) << tested.out;
  }
  // An unsigned archive says nothing about signatures.
  ASSERT_EQ(Run({"a", "plain.lbx", "src"}).exitCode, 0);
  EXPECT_EQ(Run({"l", "plain.lbx"}).out.find("Signature"), std::string::npos);
}

TEST_F(SigningTest, BrokenSignatureFailsUnlessIgnored) {
  ASSERT_EQ(Run({"a", "signed.lbx", "src", "--sign", signerA, "--certificate", "a.cert"}).exitCode, 0);
  std::string bytes = ReadText(Path("signed.lbx"));
  // Relies on the three bytes of b.txt standing uncompressed in the archive; the assertion below
  // stops the test if they do not.
  const std::size_t data = bytes.find("bee");
  ASSERT_NE(data, std::string::npos);
  bytes[data] = 'B';  // the entry's CRC breaks as well, which only a test or extraction sees
  WriteText(Path("signed.lbx"), bytes);
  for (const char* command : {"l", "t"}) {
    const ToolRun strict = Run({command, "signed.lbx"});
    EXPECT_EQ(strict.exitCode, 8) << command;
    EXPECT_NE(strict.err.find("signature is broken"), std::string::npos) << strict.err;
    EXPECT_NE(strict.err.find("--ignore-broken-signature"), std::string::npos) << strict.err;
  }
  const ToolRun listed = Run({"l", "signed.lbx", "--ignore-broken-signature"});
  EXPECT_EQ(listed.exitCode, 0) << listed.err;
  EXPECT_NE(listed.out.find("Signature: BROKEN"), std::string::npos) << listed.out;
  // The test goes on to the entries and finds the damaged one.
  EXPECT_EQ(Run({"t", "signed.lbx", "--ignore-broken-signature"}).exitCode, 4);
}

TEST_F(SigningTest, AVolumeWhoseSignatureWasTakenOutBreaksTheSet) {
  // Stored with -m0, the 33,003 bytes of the three files overflow three 10k volumes. Only 3,003 of
  // them are not z, so the second volume holds z's whatever the file order.
  WriteText(Path("src/big.bin"), std::string(30000, 'z'));
  ASSERT_EQ(Run({"a", "set.lbx", "src", "-m0", "-v10k", "--sign", signerA, "--certificate", "a.cert"}).exitCode, 0);
  ASSERT_TRUE(fs::exists(Path("set.002")));
  EXPECT_NE(Run({"l", "set.lbx"}).out.find("Signature: valid"), std::string::npos);
  // The second volume without its signature block (520 bytes in front of the
  // 7-byte end block), and with a changed byte.
  std::string bytes = ReadText(Path("set.001"));
  // Cuts from size - 527 and keeps the last 7 bytes: a volume of 10,240 bytes loses 520 from
  // offset 9,713 and ends up 9,720 long.
  bytes.erase(bytes.size() - 7 - 520, 520);
  const std::size_t data = bytes.find("zzzz");
  ASSERT_NE(data, std::string::npos);
  bytes[data] = 'Z';
  WriteText(Path("set.001"), bytes);
  // The first volume is untouched, so the failure has to come from checking the later ones too.
  const ToolRun strict = Run({"l", "set.lbx"});
  EXPECT_EQ(strict.exitCode, 8);
  EXPECT_NE(strict.err.find("signature is broken"), std::string::npos) << strict.err;
  const ToolRun listed = Run({"l", "set.lbx", "--ignore-broken-signature"});
  EXPECT_EQ(listed.exitCode, 0) << listed.err;
  EXPECT_EQ(listed.out.find("Signature: valid"), std::string::npos) << listed.out;
  EXPECT_NE(listed.out.find("Signature: BROKEN"), std::string::npos) << listed.out;
}

TEST_F(SigningTest, CommandLinesThatCannotBeCarriedOut) {
  // Issued by the same root, so b.cert fails below only because it belongs to signerB.
  ASSERT_EQ(Run({"certify", "--root", root, "--key", signerB, "--name", "Other", "b.cert"}).exitCode, 0);
  // One byte short of the required 384.
  WriteText(Path("short.cert"), std::string(383, 'c'));
  const struct {
    std::vector<std::string> command;
    const char* message;
  } cases[] = {
      {{"certify", "--root", root, "--key", signerA, "--name", std::string(93, 'n'), "long.cert"}, "at most 92"},
      {{"certify", "--root", root, "--key", signerA, "long.cert"}, "needs --root"},
      {{"certify", "--root", "src/a.txt", "--key", signerA, "--name", "x", "long.cert"}, "no PEM private key"},
      {{"a", "arc.lbx", "src", "--sign", signerA}, "needs both"},
      {{"a", "arc.lbx", "src", "--sign", signerA, "--certificate", "a.cert", "--digest", "sha1"}, "none of"},
      {{"a", "arc.lbx", "src", "--sign", signerA, "--certificate", "b.cert"}, "another signer key"},
      {{"a", "arc.lbx", "src", "--sign", signerA, "--certificate", "short.cert"}, "exactly 384 bytes"},
      {{"a", "arc.lbx", "src", "--ignore-broken-signature"}, "does not apply"},
  };
  for (const auto& c : cases) {
    const ToolRun run = Run(c.command);
    EXPECT_EQ(run.exitCode, 7) << c.message;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    // No case may leave output behind; a file left by one case would also fail those after it.
    EXPECT_FALSE(fs::exists(Path("arc.lbx"))) << c.message;
    EXPECT_FALSE(fs::exists(Path("long.cert"))) << c.message;
  }
}

}  // namespace
}  // namespace lbx::test
