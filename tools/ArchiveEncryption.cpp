#include "tools/ArchiveEncryption.h"

#include <cstring>

#include "crypto/Aes.h"
#include "crypto/SecureWipe.h"
#include "platform/Console.h"
#include "tools/ToolOutput.h"

namespace lbx {

namespace {

// Room for more than a password may have, so that a longer one is noticed
// instead of being cut without a word.
constexpr std::uint32_t kTypedSize = 1024;

constexpr const char* kWeakProtection =
    "lbx: warning: the LBX format derives its keys from an unsalted digest of the password (no salt, no\n"
    "iterations) and enciphers in ECB mode, so the protection is weak against a determined attacker.\n";

// Standard input answers also when it is no terminal, so a script can give
// the password without putting it on the command line; on a terminal what is
// typed is not shown.
bool Ask(const char* prompt, char* typed) {
  PrintError(prompt);
  return platform::ReadStandardInputLine(typed, kTypedSize, false);
}

std::string TypedPassword(std::string* password) {
  char first[kTypedSize];
  char second[kTypedSize];
  std::string problem;
  if (!Ask("Enter password: ", first)) {
    problem = "no password given";
  } else if (first[0] != '\0' && !Ask("Repeat password: ", second)) {
    problem = "the password was not repeated";
  } else if (first[0] != '\0' && std::strcmp(first, second) != 0) {
    problem = "the two passwords differ";
  } else {
    password->assign(first);
  }
  SecureWipe(first, sizeof first);
  SecureWipe(second, sizeof second);
  return problem;
}

}  // namespace

std::string SetUpEncryption(const CommandLine& line, EncryptionStage* stage) {
  if (!line.passwordGiven && !line.askPassword) return {};
  std::string password = line.password;
  if (line.askPassword) {
    const std::string problem = TypedPassword(&password);
    if (!problem.empty()) return problem;
  }
  std::string problem;
  // The AES-256 key of an empty password is all zeros, and a reader that
  // asks on a terminal takes an empty answer for "no".
  if (password.empty()) {
    problem = "an empty password protects nothing";
  } else if (password.size() > kLongestPassword) {
    problem = "a password may have at most " + std::to_string(kLongestPassword) +
              " characters (a longer one could not be typed into a reader)";
  } else if (stage->SetEntryPassword(line.aes128 ? kCipherAes128 : kCipherAes256, password) != kResultOk) {
    problem = "the password cannot be used";
  } else if (line.encryptDirectory) {
    stage->SetDirectoryPassword(password);
  }
  SecureWipe(password.data(), password.size());
  if (problem.empty()) PrintError(kWeakProtection);
  return problem;
}

}  // namespace lbx
