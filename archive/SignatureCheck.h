// The signature check of the listing pass: reads a volume's signature block,
// hashes every byte of the volume in front of it, opens the signer's
// certificate under the built-in root key and the signature value under the
// signer's key, and compares the digests; on success fills the SignatureInfo
// with the signer's name and the signing time (UTC).
//
// While the volume is hashed, progress goes through OnTotalSize (mode 6, the
// number of bytes to hash) and OnProgress. The percentage is taken against the
// UnpackRecord's unpackedSize, so the check sets it to the signed length for
// its duration; both counters are restored when the check ends.
#pragma once

#include <cstdint>

#include "archive/ArchiveRecords.h"
#include "archive/FormatConstants.h"
#include "archive/ReaderState.h"
#include "codecs/UnpackRecord.h"
#include "platform/FileSystem.h"
#include "startup/ResultCode.h"

namespace lbx {

inline constexpr std::uint32_t kSignatureReadBufferSize = 65536;

// The block's layout and digest selectors are the format's; a selector that
// names no digest keeps the previous choice.
using format::kSignatureBlockSize;
using format::kSignatureDigestMd5;
using format::kSignatureDigestSha256;
using format::kSignatureDigestSha512;
using format::kSignaturePayloadSize;
using format::kSignatureStoredMax;
using format::kSignatureStoredMin;
using format::kSignatureValueOffset;
using format::kSignatureValueSize;
using format::kSignatureVersion;
using format::kSignatureVersionOffset;
using format::kSignerCertificateOffset;
using format::kSignerCertificateSize;
using format::kSigningTimeOffset;

// What the check works on; all owned by the extractor.
struct SignatureLinks {
  ResultCode* result;
  const ReaderState* reader;  // encryptedDirectory and dirPassword
  UnpackRecord* unpack;       // progress counters
  const ExtractCallbacks* callbacks;
  SignatureInfo* info;
  // The digest of the previous check made by the same extractor (MD5 before
  // the first), used when a block's selector names none.
  std::uint32_t* digestChoice;
};

class SignatureCheck {
 public:
  explicit SignatureCheck(const SignatureLinks& links) : links_(links) {}

  // Checks the volume at volumePath against its signature block at
  // signaturePosition: 1 with the SignatureInfo filled, or 0 with the result set.
  int VerifySignature(const char* volumePath, std::uint64_t signaturePosition);

  // Reads the plain 520-byte block at the file's position into block: 1, or 0
  // with 28118 (short read, check value) or 28117 (length prefix, type,
  // version, size) set.
  int ReadSignatureBlock(platform::FileHandle file, std::uint8_t* block);

 private:
  void Fail(ResultCode code) {
    if (*links_.result == kResultOk) *links_.result = code;
  }
  // Hashes the first length bytes of file with the chosen digest, reporting
  // progress per chunk; digest receives 16, 32 or 64 bytes.
  void HashSignedRange(platform::FileHandle file, std::uint64_t length, std::uint8_t* buffer, std::uint32_t digestKind,
                       std::uint8_t* digest);
  // Opens certificate and signature value and compares the digest: 1 with the
  // SignatureInfo filled, or 0 with the result set.
  int CheckSignatureValue(const std::uint8_t* block, const std::uint8_t* digest, std::uint32_t digestSize);

  SignatureLinks links_;
};

}  // namespace lbx
