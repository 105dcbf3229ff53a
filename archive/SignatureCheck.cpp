/*
 * Decides whether a volume still matches the signature stored in it, working through one open file
 * handle in a fixed order. The signature block is read first because it names the digest to use;
 * the file is then rewound and hashed from byte 0 up to the block, and the RSA work comes last.
 * Failures are reported through the shared result code, where the first one recorded stays, and
 * later steps run only while that code is still kResultOk. The digest choice is shared as well and
 * carries over from one check to the next.
 */
#include "archive/SignatureCheck.h"

#include <cstring>
#include <new>

#include "archive/BlockFormat.h"
#include "codecs/DecodeContext.h"
#include "codecs/ReportProgress.h"
#include "crypto/Blowfish.h"
#include "crypto/Md5.h"
#include "crypto/Rsa.h"
#include "crypto/SecureWipe.h"
#include "crypto/Sha256.h"
#include "crypto/Sha512.h"
#include "crypto/SignatureRootKey.h"
#include "platform/Time.h"
#include "startup/BoundedText.h"
#include "startup/FileHelpers.h"

namespace lbx {

namespace {

// FileRead may deliver fewer bytes than asked, so this loops until count is reached. End of file
// and a read error both give false, and the buffer may then be partly filled. A count of 0
// succeeds without reading.
bool ReadExactly(FileHandle file, std::uint8_t* buffer, std::uint32_t count) {
  std::uint32_t done = 0;
  while (done < count) {
    std::int64_t got = FileRead(file, buffer + done, count - done);
    if (got <= 0) return false;
    done += static_cast<std::uint32_t>(got);
  }
  return true;
}

// Any kind other than the two SHA values counts as MD5, just as in SignedRangeDigest; the two must
// agree, because this size decides how many digest bytes are compared.
std::uint32_t DigestSize(std::uint32_t kind) {
  switch (kind) {
    case kSignatureDigestSha512:
      return kSha512DigestSize;
    case kSignatureDigestSha256:
      return kSha256DigestSize;
    default:
      return kMd5DigestSize;
  }
}

// One of the three digests, chosen per check.
struct SignedRangeDigest {
  std::uint32_t kind;
  // Only the context selected by kind is initialised, so kind must not change between construction
  // and Final.
  union {
    Md5Context md5;
    Sha256Context sha256;
    Sha512Context sha512;
  };

  explicit SignedRangeDigest(std::uint32_t digestKind) : kind(digestKind) {
    if (kind == kSignatureDigestSha512) {
      Sha512Init(&sha512);
    } else if (kind == kSignatureDigestSha256) {
      Sha256Init(&sha256);
    } else {
      Md5Init(&md5);
    }
  }
  void Update(const std::uint8_t* data, std::uint32_t length) {
    if (kind == kSignatureDigestSha512) {
      Sha512Update(&sha512, data, length);
    } else if (kind == kSignatureDigestSha256) {
      Sha256Update(&sha256, data, length);
    } else {
      Md5Update(&md5, data, length);
    }
  }
  void Final(std::uint8_t* digest) {
    if (kind == kSignatureDigestSha512) {
      Sha512Final(&sha512, digest);
    } else if (kind == kSignatureDigestSha256) {
      Sha256Final(&sha256, digest);
    } else {
      Md5Final(&md5, digest);
    }
  }
};

}  // namespace

int SignatureCheck::ReadSignatureBlock(FileHandle file, std::uint8_t* block) {
  // With an encrypted directory the block is stored enciphered behind a plain two-byte
  // little-endian length; otherwise it lies in the file as it is.
  if (links_.reader->encryptedDirectory) {
    std::uint8_t lengthBytes[2];
    if (!ReadExactly(file, lengthBytes, 2)) {
      Fail(kResultSignatureBroken);
      return 0;
    }
    const std::uint32_t length = blocks::Le16(lengthBytes);
    // The prefix can hold values up to 65535, so it is bounded before it sets how much is read
    // into the fixed buffer.
    if (length < kSignatureStoredMin || length > kSignatureStoredMax) {
      Fail(kResultBadSignatureBlock);
      return 0;
    }
    // Deciphering works on whole eight-byte units; 4096 is one.
    std::uint8_t stored[kSignatureStoredMax];
    if (!ReadExactly(file, stored, length)) {
      Fail(kResultSignatureBroken);
      return 0;
    }
    BlowfishKeySchedule schedule;
    const char* password = links_.reader->dirPassword;
    BlowfishSetKey(password, static_cast<std::uint32_t>(std::strlen(password)), &schedule);
    BlowfishDecrypt(stored, length, &schedule);
    // The schedule is derived from the password and should not linger on the stack.
    SecureWipe(&schedule, sizeof(schedule));
    std::memcpy(block, stored, kSignatureBlockSize);
  } else if (!ReadExactly(file, block, kSignatureBlockSize)) {
    Fail(kResultSignatureBroken);
    return 0;
  }
  // The block's first two bytes hold its own check value. Testing it before the fields reports
  // damaged bytes as a broken signature rather than as an unsupported block.
  if (blocks::ComputeBlockCheck(block, kSignatureBlockSize) != blocks::Le16(block)) {
    Fail(kResultSignatureBroken);
    return 0;
  }
  if (block[kSignatureVersionOffset] != kSignatureVersion || block[2] != format::kTypeSignature ||
      blocks::Le16(block + 5) != kSignatureBlockSize) {
    Fail(kResultBadSignatureBlock);
    return 0;
  }
  return 1;
}

void SignatureCheck::HashSignedRange(FileHandle file, std::uint64_t length, std::uint8_t* buffer,
                                     std::uint32_t digestKind, std::uint8_t* digest) {
  DecodeContext progress{};
  progress.result = links_.result;
  progress.unpack = links_.unpack;
  progress.onProgress = links_.callbacks->onProgress.function;
  progress.onProgressUser = links_.callbacks->onProgress.user;
  SignedRangeDigest hash(digestKind);
  std::uint64_t remaining = length;
  while (*links_.result == kResultOk && remaining != 0) {
    // The comparison is made in 64 bits and only a value below the buffer size is narrowed. A
    // range of 150000 bytes is read as 65536, 65536 and 18928.
    const std::uint32_t want =
        remaining < kSignatureReadBufferSize ? static_cast<std::uint32_t>(remaining) : kSignatureReadBufferSize;
    const std::int64_t got = FileRead(file, buffer, want);
    if (got <= 0) break;
    const std::uint32_t count = static_cast<std::uint32_t>(got);
    hash.Update(buffer, count);
    // The counters are advanced before ReportProgress so that the report includes this chunk.
    links_.unpack->producedBytes += count;
    links_.unpack->lastChunkSize = count;
    ReportProgress(progress);
    remaining -= count;
  }
  // A range cut short leaves a digest of fewer bytes, which the comparison
  // then rejects as altered data.
  hash.Final(digest);
  SecureWipe(&hash, sizeof(hash));
}

// Works as a chain: the root key opens the certificate, the certificate begins with the signer's
// key, and that key opens the signature value. The value's payload starts with the expected digest
// and also carries the signing time. Every path reaches the wipe at the end.
int SignatureCheck::CheckSignatureValue(const std::uint8_t* block, const std::uint8_t* digest,
                                        std::uint32_t digestSize) {
  struct Work {
    std::uint8_t certificate[3 * (kRsaBlockSize - kRsaPaddingOverhead)];
    std::uint8_t value[kRsaBlockSize - kRsaPaddingOverhead];
    RsaPublicKey signerKey;
    char signerName[kPathSize];
  } work{};
  int verified = 0;
  std::uint32_t certificateLength = 0;
  std::uint32_t valueLength = 0;
  if (!OpenRsaBlocks(block + kSignerCertificateOffset, kSignerCertificateSize, work.certificate, &certificateLength,
                     kSignerCertificateSize, SignatureRootKey(), links_.result)) {
    // 28127 or 28125 is set.
  } else if (certificateLength < sizeof(RsaPublicKey)) {
    Fail(kResultBadSignatureBlock);
  } else {
    std::memcpy(&work.signerKey, work.certificate, sizeof(RsaPublicKey));
    if (!OpenRsaBlocks(block + kSignatureValueOffset, kSignatureValueSize, work.value, &valueLength,
                       kSignatureValueSize, work.signerKey, links_.result)) {
      // 28127 or 28125 is set.
    } else if (valueLength != kSignaturePayloadSize) {
      Fail(kResultBadSignatureBlock);
    } else if (std::memcmp(work.value, digest, digestSize) != 0) {
      Fail(kResultSignatureBroken);
    } else {
      // The name ends at its first NUL byte or with the payload.
      const std::uint32_t nameBytes = certificateLength - static_cast<std::uint32_t>(sizeof(RsaPublicKey));
      std::memcpy(work.signerName, work.certificate + sizeof(RsaPublicKey), nameBytes);
      work.signerName[nameBytes] = '\0';
      SignatureInfo& info = *links_.info;
      BoundedCopy(info.signerName, sizeof(info.signerName), work.signerName);
      // The date is in the high half and the time in the low half, in DOS format: 0x5A214000
      // splits into 0x5A21, 1 January 2025, and 0x4000, 08:00:00.
      const std::uint32_t signingTime = blocks::Le32(work.value + kSigningTimeOffset);
      FileTime local{};
      // Cleared first, so a date that DosDateTimeToFileTime refuses leaves a zero time; the
      // signature still counts as verified.
      info.signedAt = FileTime{};
      if (platform::DosDateTimeToFileTime(static_cast<std::uint16_t>(signingTime >> 16),
                                          static_cast<std::uint16_t>(signingTime), &local)) {
        platform::LocalFileTimeToFileTime(&local, &info.signedAt);
      }
      info.verified = 1;
      verified = 1;
    }
  }
  SecureWipe(&work, sizeof(work));
  return verified;
}

int SignatureCheck::VerifySignature(const char* volumePath, std::uint64_t signaturePosition) {
  UnpackRecord& unpack = *links_.unpack;
  // Both counters are borrowed for progress while hashing. The early return below comes before
  // either is changed, and all later paths reach the restore at the end.
  const std::uint64_t keptUnpackedSize = unpack.unpackedSize;
  const std::uint64_t keptProducedBytes = unpack.producedBytes;
  std::uint8_t* buffer = new (std::nothrow) std::uint8_t[kSignatureReadBufferSize];
  if (buffer == nullptr) {
    Fail(kResultNoMemory);
    return 0;
  }
  int verified = 0;
  std::uint8_t block[kSignatureBlockSize];
  std::uint8_t digest[kSha512DigestSize];
  FileHandle file = FileOpen(volumePath, "rb");
  if (file == kInvalidFileHandle) {
    Fail(kResultFileAccess);
  } else {
    int read = 0;
    // A position above INT64_MAX would turn negative in the cast to the signed seek offset.
    if (signaturePosition <= static_cast<std::uint64_t>(INT64_MAX) &&
        FileSeek(file, static_cast<std::int64_t>(signaturePosition), SeekOrigin::Begin) >= 0) {
      read = ReadSignatureBlock(file, block);
    } else {
      Fail(kResultSignatureBroken);
    }
    std::uint32_t digestKind = *links_.digestChoice;
    if (read) {
      const auto& onTotalSize = links_.callbacks->onTotalSize;
      if (onTotalSize.function != nullptr) {
        // The callback takes the size as two 32-bit halves: 5 GiB, 0x140000000, is passed as
        // 0x40000000 and 1.
        onTotalSize.function(onTotalSize.user, static_cast<std::uint32_t>(signaturePosition),
                             static_cast<std::uint32_t>(signaturePosition >> 32), kTotalSignatureCheck);
      }
      const std::uint32_t selector = blocks::Le16(block + 3);
      if (selector == kSignatureDigestSha512 || selector == kSignatureDigestSha256 || selector == kSignatureDigestMd5) {
        digestKind = selector;
      }
      *links_.digestChoice = digestKind;
      unpack.unpackedSize = signaturePosition;
      // Reading the block left the file position behind it, while the signed range begins at byte
      // 0.
      if (FileSeek(file, 0, SeekOrigin::Begin) < 0) {
        Fail(kResultFileAccess);
      } else {
        HashSignedRange(file, signaturePosition, buffer, digestKind, digest);
      }
    }
    FileClose(file);
    // The digest is filled only if hashing ran, and may cover only part of the range if a result
    // code stopped it, so it is compared only while the result is kResultOk.
    if (read && *links_.result == kResultOk) {
      verified = CheckSignatureValue(block, digest, DigestSize(digestKind));
    }
  }
  delete[] buffer;
  unpack.unpackedSize = keptUnpackedSize;
  unpack.producedBytes = keptProducedBytes;
  return verified;
}

}  // namespace lbx
