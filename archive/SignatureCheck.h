// The signature check of the listing pass: reads a volume's signature block
// and checks the signed range against it, filling the SignatureInfo on
// success.
//
// This build reads and checks the block itself (its length prefix in an
// encrypted directory, its check value, type, version and size). Opening the
// certificate and the signature value needs the RSA arithmetic and the root
// key, which this build does not contain: a block that passes its own checks
// therefore ends with 28117, and no signature is ever reported as verified.
#pragma once

#include <cstdint>

#include "archive/ArchiveRecords.h"
#include "archive/ReaderState.h"
#include "codecs/UnpackRecord.h"
#include "platform/FileSystem.h"
#include "startup/ResultCode.h"

namespace lbx {

inline constexpr std::uint32_t kSignatureBlockSize = 520;
inline constexpr std::uint32_t kSignatureVersion = 11;
inline constexpr std::uint32_t kSignatureStoredMin = 520;
inline constexpr std::uint32_t kSignatureStoredMax = 4096;

// What the check works on; all owned by the extractor.
struct SignatureLinks {
  ResultCode* result;
  const ReaderState* reader;          // encryptedDirectory and dirPassword
  UnpackRecord* unpack;               // progress counters
  const ExtractCallbacks* callbacks;
  SignatureInfo* info;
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

  SignatureLinks links_;
};

}  // namespace lbx
