#include "archive/SignatureCheck.h"

#include <cstring>

#include "archive/BlockFormat.h"
#include "crypto/Blowfish.h"
#include "crypto/SecureWipe.h"
#include "startup/FileHelpers.h"

namespace lbx {

namespace {

bool ReadExactly(FileHandle file, std::uint8_t* buffer, std::uint32_t count) {
  std::uint32_t done = 0;
  while (done < count) {
    std::int64_t got = FileRead(file, buffer + done, count - done);
    if (got <= 0) return false;
    done += static_cast<std::uint32_t>(got);
  }
  return true;
}

}  // namespace

int SignatureCheck::ReadSignatureBlock(FileHandle file, std::uint8_t* block) {
  if (links_.reader->encryptedDirectory) {
    std::uint8_t lengthBytes[2];
    if (!ReadExactly(file, lengthBytes, 2)) {
      Fail(kResultSignatureBroken);
      return 0;
    }
    const std::uint32_t length = blocks::Le16(lengthBytes);
    if (length < kSignatureStoredMin || length > kSignatureStoredMax) {
      Fail(kResultBadSignatureBlock);
      return 0;
    }
    std::uint8_t stored[kSignatureStoredMax];
    if (!ReadExactly(file, stored, length)) {
      Fail(kResultSignatureBroken);
      return 0;
    }
    BlowfishKeySchedule schedule;
    const char* password = links_.reader->dirPassword;
    BlowfishSetKey(password, static_cast<std::uint32_t>(std::strlen(password)), &schedule);
    BlowfishDecrypt(stored, length, &schedule);
    SecureWipe(&schedule, sizeof(schedule));
    std::memcpy(block, stored, kSignatureBlockSize);
  } else if (!ReadExactly(file, block, kSignatureBlockSize)) {
    Fail(kResultSignatureBroken);
    return 0;
  }
  if (blocks::ComputeBlockCheck(block, kSignatureBlockSize) != blocks::Le16(block)) {
    Fail(kResultSignatureBroken);
    return 0;
  }
  if (block[7] != kSignatureVersion || block[2] != blocks::kTypeSignature ||
      blocks::Le16(block + 5) != kSignatureBlockSize) {
    Fail(kResultBadSignatureBlock);
    return 0;
  }
  return 1;
}

int SignatureCheck::VerifySignature(const char* volumePath, std::uint64_t signaturePosition) {
  FileHandle file = FileOpen(volumePath, "rb");
  if (file == kInvalidFileHandle) {
    Fail(kResultFileAccess);
    return 0;
  }
  std::uint8_t block[kSignatureBlockSize];
  int read = 0;
  if (signaturePosition <= static_cast<std::uint64_t>(INT64_MAX) &&
      FileSeek(file, static_cast<std::int64_t>(signaturePosition), SeekOrigin::Begin) >= 0) {
    read = ReadSignatureBlock(file, block);
  } else {
    Fail(kResultSignatureBroken);
  }
  FileClose(file);
  if (!read) return 0;
  // The certificate is an RSA block under the root key; without the RSA
  // opening and the root key this build cannot tell a valid certificate from
  // a forged one, so it accepts none.
  Fail(kResultBadSignatureBlock);
  return 0;
}

}  // namespace lbx
