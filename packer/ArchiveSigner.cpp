/*
 * Makes signer certificates and signs archives with them. BuildSignerCertificate binds a signer's
 * public key and name together by signing both with the root key; ArchiveSigner takes such a
 * certificate back, through Load from disk or Set from memory, and keeps it with the private key
 * once the two prove to match. BuildSignatureBlock then hashes the front of an archive file and
 * signs digest and time with that key, so Load or Set must have succeeded first. Text results are
 * empty on success and otherwise say what went wrong.
 */
#include "packer/ArchiveSigner.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "crypto/Md5.h"
#include "crypto/SecureWipe.h"
#include "crypto/Sha256.h"
#include "crypto/Sha512.h"
#include "packer/EntryData.h"
#include "platform/Time.h"
#include "startup/FileHelpers.h"

namespace lbx {

namespace {

constexpr std::uint32_t kPayloadLimit = kRsaFieldSize - kRsaPaddingOverhead;  // 117
constexpr std::uint32_t kReadChunk = 1u << 16;

}  // namespace

// Date in the high half, so later moments compare greater: date 0x5821 and time 0x6000 give
// 0x58216000. A failed conversion gives 0.
std::uint32_t CurrentDosDateTime() {
  const platform::FileTime utc = platform::GetSystemTimeAsFileTime();
  platform::FileTime local{};
  std::uint16_t date = 0;
  std::uint16_t time = 0;
  if (!platform::FileTimeToLocalFileTime(&utc, &local) || !platform::FileTimeToDosDateTime(&local, &date, &time)) {
    return 0;
  }
  return (static_cast<std::uint32_t>(date) << 16) | time;
}

std::string BuildSignerCertificate(const RsaPrivateKey& root, const RsaPrivateKey& signer, const std::string& name,
                                   std::uint8_t* certificate) {
  if (name.empty()) return "the signer's name is empty";
  if (name.size() > kLongestSignerName) {
    return "the signer's name has " + std::to_string(name.size()) + " bytes; a certificate holds at most " +
           std::to_string(kLongestSignerName);
  }
  for (const char c : name) {
    // Without the cast, bytes from 0x80 up would be negative where char is signed, and accented
    // names would be refused. Zero bytes are refused too, since Set ends the name at the first
    // one.
    if (static_cast<unsigned char>(c) < 0x20) return "the signer's name contains a control character";
  }
  const RsaPublicKey signerKey = RsaPublicKeyOf(signer);
  std::vector<std::uint8_t> payload(reinterpret_cast<const std::uint8_t*>(&signerKey),
                                    reinterpret_cast<const std::uint8_t*>(&signerKey) + sizeof signerKey);
  payload.insert(payload.end(), name.begin(), name.end());
  payload.push_back(0);
  // Three pieces: two full ones and the rest, each its own signed block.
  for (std::uint32_t piece = 0; piece < 3; ++piece) {
    // The 258-byte key, a 5-byte name and its zero make 264 bytes, cut into 117, 117 and 30. The
    // key alone passes 234, so the third piece is never empty and the subtraction cannot wrap; the
    // name limit must keep the total within 351.
    const std::size_t from = piece * kPayloadLimit;
    const std::size_t size = std::min<std::size_t>(payload.size() - from, kPayloadLimit);
    if (!SignRsaBlock(std::span<const std::uint8_t>(payload.data() + from, size), root,
                      certificate + piece * kRsaFieldSize)) {
      return "the certificate cannot be made with this root key";
    }
  }
  return {};
}

std::string ArchiveSigner::Set(const RsaPrivateKey& key, const std::uint8_t* certificate, const RsaPublicKey& rootKey) {
  std::uint8_t opened[3 * kPayloadLimit];
  std::uint32_t openedLength = 0;
  ResultCode result = kResultOk;
  if (!OpenRsaBlocks(certificate, format::kSignerCertificateSize, opened, &openedLength, format::kSignerCertificateSize,
                     rootKey, &result)) {
    return "the certificate was not made under this build's root key (lbx certify --root with the root key)";
  }
  const RsaPublicKey signerKey = RsaPublicKeyOf(key);
  // The length test comes first: it guards the comparison and keeps the subtraction for the name
  // below from wrapping.
  if (openedLength < sizeof signerKey || std::memcmp(opened, &signerKey, sizeof signerKey) != 0) {
    return "the certificate belongs to another signer key";
  }
  const char* name = reinterpret_cast<const char*>(opened + sizeof signerKey);
  signerName_.assign(name, strnlen(name, openedLength - sizeof signerKey));
  // Members change only after both checks, so a refused certificate leaves the earlier signer in
  // place.
  key_ = key;
  std::memcpy(certificate_, certificate, format::kSignerCertificateSize);
  return {};
}

std::string ArchiveSigner::Load(const std::string& keyPath, const std::string& certificatePath,
                                const RsaPublicKey& rootKey) {
  RsaPrivateKey key;
  std::string problem = ReadRsaPrivateKeyFile(keyPath, &key);
  if (!problem.empty()) return problem;
  FileDataSource source;
  // One byte of room beyond a certificate: a longer file fills it and fails the size test without
  // being read to its end.
  std::uint8_t certificate[format::kSignerCertificateSize + 1];
  std::int64_t total = 0;
  if (source.Open(certificatePath) != kResultOk) return "cannot read the certificate " + certificatePath;
  for (;;) {
    const std::int64_t n = source.Read(certificate + total, static_cast<std::uint32_t>(sizeof certificate - total));
    if (n < 0) return "cannot read the certificate " + certificatePath;
    if (n == 0) break;
    total += n;
    if (total == static_cast<std::int64_t>(sizeof certificate)) break;
  }
  if (total != format::kSignerCertificateSize) {
    return certificatePath + " is no signer certificate (it must have exactly 384 bytes; lbx certify makes one)";
  }
  problem = Set(key, certificate, rootKey);
  return problem.empty() ? problem : certificatePath + ": " + problem;
}

ResultCode ArchiveSigner::BuildSignatureBlock(platform::FileHandle file, std::uint64_t signedLength,
                                              ByteVector* block) const {
  // Bytes that neither the digest nor the time fills stay zero and are signed as such.
  std::uint8_t value[format::kSignaturePayloadSize] = {};
  {
    union {
      Md5Context md5;
      Sha256Context sha256;
      Sha512Context sha512;
    } context;
    switch (digest_) {
      case SignatureDigest::Sha512:
        Sha512Init(&context.sha512);
        break;
      case SignatureDigest::Sha256:
        Sha256Init(&context.sha256);
        break;
      case SignatureDigest::Md5:
        Md5Init(&context.md5);
        break;
    }
    if (FileSeek(file, 0, SeekOrigin::Begin) != 0) return kResultFileAccess;
    std::vector<std::uint8_t> buffer(kReadChunk);
    for (std::uint64_t left = signedLength; left != 0;) {
      // The minimum is taken in 64 bits before narrowing; 4 GiB left would otherwise become 0. For
      // 150000 bytes, full reads take 65536, 65536 and 18928.
      const std::uint32_t want = static_cast<std::uint32_t>(std::min<std::uint64_t>(left, kReadChunk));
      const std::int64_t got = FileRead(file, buffer.data(), want);
      // A file that ends before signedLength is an error, not a shorter signature.
      if (got <= 0) return kResultFileAccess;
      const std::uint32_t count = static_cast<std::uint32_t>(got);
      switch (digest_) {
        case SignatureDigest::Sha512:
          Sha512Update(&context.sha512, buffer.data(), count);
          break;
        case SignatureDigest::Sha256:
          Sha256Update(&context.sha256, buffer.data(), count);
          break;
        case SignatureDigest::Md5:
          Md5Update(&context.md5, buffer.data(), count);
          break;
      }
      left -= count;
    }
    switch (digest_) {
      case SignatureDigest::Sha512:
        Sha512Final(&context.sha512, value);
        break;
      case SignatureDigest::Sha256:
        Sha256Final(&context.sha256, value);
        break;
      case SignatureDigest::Md5:
        Md5Final(&context.md5, value);
        break;
    }
  }
  const std::uint32_t when = signingTime_.value_or(CurrentDosDateTime());
  // Lowest byte first, whatever the machine: 0x58216000 is stored as 00 60 21 58.
  for (int i = 0; i < 4; ++i) value[format::kSigningTimeOffset + i] = static_cast<std::uint8_t>(when >> (8 * i));

  ByteVector body;
  body.push_back(format::kSignatureVersion);
  body.insert(body.end(), certificate_, certificate_ + format::kSignerCertificateSize);
  std::uint8_t signature[kRsaFieldSize];
  // The caller's block is assigned only after signing succeeds, so a failure leaves it untouched.
  if (!SignRsaBlock(value, key_, signature)) return kResultInvalidArgument;
  body.insert(body.end(), signature, signature + kRsaFieldSize);
  *block = BuildBlock(format::kTypeSignature, static_cast<std::uint16_t>(digest_), body);
  return kResultOk;
}

}  // namespace lbx
