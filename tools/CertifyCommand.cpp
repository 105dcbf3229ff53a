// lbx certify: makes a signer certificate, the signer's public key and name
// certified by the root key, for lbx a --sign ... --certificate.
#include <string>
#include <vector>

#include "crypto/SecureWipe.h"
#include "crypto/SignatureRootKey.h"
#include "packer/ArchiveSigner.h"
#include "packer/RsaPrivateKey.h"
#include "startup/FileHelpers.h"
#include "tools/Commands.h"
#include "tools/ToolOutput.h"

namespace lbx {

namespace {

constexpr const char* kCertifyHelp =
    "Usage: lbx certify --root ROOT.pem --key SIGNER.pem --name NAME CERTFILE [-y]\n"
    "\n"
    "Writes the 384-byte certificate of a signer: the public half of SIGNER.pem and NAME,\n"
    "certified with the private root key ROOT.pem. Archives signed with SIGNER.pem and this\n"
    "certificate (lbx a --sign SIGNER.pem --certificate CERTFILE) are accepted by extractors\n"
    "built with the same root key (LBX_SIGNATURE_ROOT_KEY). Both keys are 1024-bit RSA keys in\n"
    "PEM form (openssl genrsa -out KEY.pem 1024). NAME has at most 92 characters.\n";

}  // namespace

std::uint32_t RunCertify(const std::vector<std::string>& arguments) {
  std::string root;
  std::string key;
  std::string name;
  bool nameGiven = false;
  bool yes = false;
  std::vector<std::string> plain;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    std::string* value = nullptr;
    if (argument == "--help" || argument == "-h") {
      PrintOut(kCertifyHelp);
      return 0;
    }
    if (argument == "--root") value = &root;
    if (argument == "--key") value = &key;
    if (argument == "--name") value = &name;
    if (value != nullptr) {
      if (i + 1 == arguments.size()) return UsageFailure("the switch " + argument + " needs a value");
      *value = arguments[++i];
      if (value == &name) nameGiven = true;
    } else if (argument == "-y") {
      yes = true;
    } else if (argument.size() > 1 && argument[0] == '-') {
      return UsageFailure("unknown switch of certify: " + argument);
    } else {
      plain.push_back(argument);
    }
  }
  if (root.empty() || key.empty() || !nameGiven) {
    return UsageFailure("certify needs --root ROOT.pem, --key SIGNER.pem and --name NAME");
  }
  if (plain.size() != 1) return UsageFailure("certify writes one certificate file: name it once");
  const std::string& output = plain[0];
  if (IsExistingFile(output.c_str()) && !yes) return UsageFailure(output + " exists; -y replaces it");

  RsaPrivateKey rootKey;
  RsaPrivateKey signerKey;
  std::string problem = ReadRsaPrivateKeyFile(root, &rootKey);
  if (problem.empty()) problem = ReadRsaPrivateKeyFile(key, &signerKey);
  std::uint8_t certificate[format::kSignerCertificateSize];
  if (problem.empty()) problem = BuildSignerCertificate(rootKey, signerKey, name, certificate);
  if (!problem.empty()) {
    PrintError("lbx: " + problem + "\n");
    return kExitUsage;
  }
  // A root other than the build's own makes certificates that this build's
  // extractors refuse; worth saying, though another build may want them.
  const RsaPublicKey rootPublic = RsaPublicKeyOf(rootKey);
  const RsaPublicKey& builtIn = SignatureRootKey();
  if (std::string(reinterpret_cast<const char*>(&rootPublic), sizeof rootPublic) !=
      std::string(reinterpret_cast<const char*>(&builtIn), sizeof builtIn)) {
    PrintError("lbx: warning: " + root +
               " is not the root key built into this lbx; its extractors will not "
               "accept archives signed under this certificate\n");
  }
  FileHandle file = FileOpen(output.c_str(), "w");
  const bool written = file != kInvalidFileHandle &&
                       FileWrite(file, certificate, format::kSignerCertificateSize) == format::kSignerCertificateSize;
  const bool closed = file != kInvalidFileHandle && FileClose(file) != 0;
  if (!written || !closed) {
    FileDelete(output.c_str());
    PrintError("lbx: cannot write " + output + "\n");
    return ReportResult(kResultFileAccess, output);
  }
  PrintOut("Certified " + name + " in " + output + "\n");
  return 0;
}

}  // namespace lbx
