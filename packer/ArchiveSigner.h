// Digital signatures as a packager makes them.
//
// A signer certificate (384 bytes) binds a signer's public key and name to the
// root key: the signer key's 258-byte stored form, the name and a NUL, cut
// into payloads of at most 117 bytes, each padded (PKCS #1 v1.5, type 1) and
// raised to the root's private exponent. lbx certify writes one to a file.
//
// The signature block (type 'A', 520 bytes, version 11) that the writer puts
// after the last entry of every volume holds the certificate and one block
// made with the signer's private key over the digest of every byte of the
// volume file in front of the signature block, and the signing time as local
// MS-DOS time.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "archive/FormatConstants.h"
#include "packer/BlockWriter.h"
#include "packer/RsaPrivateKey.h"
#include "platform/FileSystem.h"
#include "startup/ResultCode.h"

namespace lbx {

// The name and its NUL share the three payloads with the 258-byte key.
inline constexpr std::uint32_t kLongestSignerName = 3 * (kRsaFieldSize - kRsaPaddingOverhead) - 258 - 1;

// Digest selectors as the block's flags carry them.
enum class SignatureDigest : std::uint16_t {
  Sha512 = format::kSignatureDigestSha512,
  Sha256 = format::kSignatureDigestSha256,
  Md5 = format::kSignatureDigestMd5,
};

// Empty text on success, else what is wrong (a name that does not fit, a
// control character or NUL in it).
std::string BuildSignerCertificate(const RsaPrivateKey& root, const RsaPrivateKey& signer, const std::string& name,
                                   std::uint8_t* certificate);

class ArchiveSigner {
 public:
  // The signer's private key and certificate file; the certificate must hold
  // the same public key and open under rootKey. Empty text on success.
  std::string Load(const std::string& keyPath, const std::string& certificatePath, const RsaPublicKey& rootKey);
  // The same from a key and certificate already in memory.
  std::string Set(const RsaPrivateKey& key, const std::uint8_t* certificate, const RsaPublicKey& rootKey);

  void SetDigest(SignatureDigest digest) { digest_ = digest; }
  // A fixed signing time (local MS-DOS time, date in the high half); without
  // one the current time is taken when a block is made.
  void SetSigningTime(std::uint32_t dosDateTime) { signingTime_ = dosDateTime; }
  const std::string& SignerName() const { return signerName_; }

  // The plain signature block over the first signedLength bytes of file, which
  // is left at an unknown position. 28002 when the file cannot be read.
  ResultCode BuildSignatureBlock(platform::FileHandle file, std::uint64_t signedLength, ByteVector* block) const;

 private:
  RsaPrivateKey key_;
  std::uint8_t certificate_[format::kSignerCertificateSize] = {};
  std::string signerName_;
  SignatureDigest digest_ = SignatureDigest::Sha512;
  std::optional<std::uint32_t> signingTime_;
};

// The local time now as MS-DOS date and time.
std::uint32_t CurrentDosDateTime();

}  // namespace lbx
