// The signature check on arbitrary bytes: the first byte chooses what the rest
// is.
//
//   bit 1 clear: a volume file whose signature block stands at its end (520
//                bytes, or a length prefix and 520 enciphered bytes when bit 0
//                asks for an encrypted directory under the password "fuzz");
//                VerifySignature reads the block, hashes what lies in front of
//                it and opens certificate and signature value under the root key.
//   bit 1 set:   a 258-byte public key and then RSA input (up to three
//                blocks), opened as blocks under that key, so the arithmetic
//                meets moduli of every shape (zero, tiny, unnormalised, longer
//                than bits). The exponent keeps only its last 8 bytes: a long
//                one runs the same loop many more times, which would slow the
//                fuzzer down a hundredfold. Bit 2 makes the allowed length one
//                short of the input.
//
// Beyond the sanitizers' findings, the openings must keep their promises:
// payloads of at most k - 11 bytes per block (an empty input opens to nothing,
// whatever the key), and nothing reported on failure.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "archive/SignatureCheck.h"
#include "crypto/Rsa.h"
#include "fuzz/ScratchFile.h"
#include "platform/FileSystem.h"
#include "startup/FileHelpers.h"

namespace {

std::string gVolumePath;

void RemoveVolumeFile() { lbx::platform::DeleteFile(gVolumePath.c_str()); }

const char* VolumePath() {
  if (gVolumePath.empty()) {
    gVolumePath = lbx::fuzzing::ScratchFilePath("lbx-fuzz-signature-", ".lbx");
    std::atexit(RemoveVolumeFile);
  }
  return gVolumePath.c_str();
}

std::int32_t Progress(std::uint32_t, std::uint32_t percent, std::uint32_t) {
  if (percent > 100) std::abort();
  return 1;
}

void OpenUnderGivenKey(const std::uint8_t* data, std::size_t size, bool shortLimit) {
  if (size < sizeof(lbx::RsaPublicKey)) return;
  lbx::RsaPublicKey key;
  std::memcpy(&key, data, sizeof key);
  std::memset(key.exponent, 0, sizeof key.exponent - 8);
  const std::uint8_t* input = data + sizeof key;
  const std::uint32_t length =
      static_cast<std::uint32_t>(std::min<std::size_t>(size - sizeof key, 3 * lbx::kRsaBlockSize));
  std::vector<std::uint8_t> output((length / lbx::kRsaBlockSize + 1) * 117);
  std::uint32_t outputLength = 12345;
  lbx::ResultCode result = lbx::kResultOk;
  const std::uint32_t allowed = shortLimit && length > 0 ? length - 1 : length;
  const int opened = lbx::OpenRsaBlocks(input, length, output.data(), &outputLength, allowed, key, &result);
  if (opened) {
    // An empty input is no block at all: it opens to nothing under any key,
    // even one too short to hold a single padded block.
    const std::uint32_t k = lbx::RsaModulusBytes(key);
    const std::uint32_t blocks = (length + lbx::kRsaBlockSize - 1) / lbx::kRsaBlockSize;
    if (result != lbx::kResultOk) std::abort();
    if (length == 0 ? outputLength != 0 : k < 11 || outputLength > blocks * (k - 11)) std::abort();
  } else if (outputLength != 0 || (result != lbx::kResultRsaInputTooLong && result != lbx::kResultRsaBlockInvalid)) {
    std::abort();
  }
}

void VerifyVolume(const std::uint8_t* data, std::size_t size, bool encrypted) {
  const char* path = VolumePath();
  const lbx::platform::FileHandle file = lbx::FileOpen(path, "w");
  if (file == lbx::platform::kInvalidFileHandle) return;
  if (size != 0) lbx::FileWrite(file, data, static_cast<std::uint32_t>(size));
  lbx::FileClose(file);

  static lbx::ReaderState reader;
  std::memset(&reader, 0, sizeof reader);
  reader.encryptedDirectory = encrypted;
  std::strcpy(reader.dirPassword, "fuzz");
  lbx::UnpackRecord unpack{};
  unpack.unpackedSize = 77;
  unpack.producedBytes = 5;
  lbx::ExtractCallbacks callbacks{};
  callbacks.onProgress.function = Progress;
  lbx::SignatureInfo info{};
  lbx::ResultCode result = lbx::kResultOk;
  std::uint32_t digest = lbx::kSignatureDigestMd5;
  lbx::SignatureCheck check(lbx::SignatureLinks{&result, &reader, &unpack, &callbacks, &info, &digest});
  const std::size_t stored = lbx::kSignatureBlockSize + (encrypted ? 2 : 0);
  const std::uint64_t position = size >= stored ? size - stored : 0;
  const int verified = check.VerifySignature(path, position);
  // The counters are the extractor's and come back as they were; a verdict
  // is either a success with the information or a failure with a code.
  if (unpack.unpackedSize != 77 || unpack.producedBytes != 5) std::abort();
  if (verified != (result == lbx::kResultOk ? 1 : 0) || info.verified != static_cast<std::uint32_t>(verified)) {
    std::abort();
  }
  if (verified && std::memchr(info.signerName, 0, sizeof info.signerName) == nullptr) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t mode = data[0];
  if (mode & 2) {
    OpenUnderGivenKey(data + 1, size - 1, (mode & 4) != 0);
  } else {
    VerifyVolume(data + 1, size - 1, (mode & 1) != 0);
  }
  return 0;
}
