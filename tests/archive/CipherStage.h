// A writer stage for the tests that enciphers what the writer stores: every
// block after a main header with Blowfish under a directory password (stored
// as a length and the padded, enciphered block), and the packed data of every
// file entry with AES under an entry password.
#pragma once

#include <cstring>
#include <memory>
#include <string>

#include "crypto/Aes.h"
#include "crypto/Blowfish.h"
#include "packer/ArchiveStage.h"
#include "archive/FormatConstants.h"

namespace lbx::archivetest {

// Keeps its own copy of the bytes, because the source that OnEntryData hands back is read after
// that method's local vector is gone.
class OwnedDataSource final : public EntryDataSource {
 public:
  explicit OwnedDataSource(ByteVector bytes) : bytes_(std::move(bytes)) {}
  std::int64_t Read(std::uint8_t* buffer, std::uint32_t count) override {
    // position_ never passes the size, so the subtraction cannot wrap. At the end n is 0, and the
    // 0 returned is what the loop in OnEntryData takes as the end of data.
    const std::size_t n = std::min<std::size_t>(count, bytes_.size() - position_);
    std::memcpy(buffer, bytes_.data() + position_, n);
    position_ += n;
    return static_cast<std::int64_t>(n);
  }

 private:
  ByteVector bytes_;
  std::size_t position_ = 0;
};

class CipherStage final : public ArchiveStage {
 public:
  // An empty directory password leaves the directory plain; cipherType 0
  // leaves the entries plain.
  CipherStage(std::string directoryPassword, std::string entryPassword, std::uint32_t cipherType)
      : directoryPassword_(std::move(directoryPassword)), entryPassword_(std::move(entryPassword)),
        cipherType_(cipherType) {}

  std::uint16_t MainHeaderFlags() const override {
    return directoryPassword_.empty() ? 0 : format::kMainEncryptedDirectory;
  }
  // Has to agree with what OnHeaderBlock produces: two length bytes plus the block rounded up to
  // 8. A block of 13 bytes takes 2 + 16 = 18.
  std::uint64_t StoredBlockSize(std::uint32_t blockSize) const override {
    return directoryPassword_.empty() ? blockSize : 2 + ((blockSize + 7u) & ~7u);
  }
  ResultCode OnHeaderBlock(ByteVector& block) override {
    if (directoryPassword_.empty()) return kResultOk;
    ByteVector sealed(2 + ((block.size() + 7) & ~std::size_t{7}), 0);
    // The length is that of the padded block, low byte first. It stays readable because
    // enciphering starts at offset 2; the zero fill above supplies the padding.
    const std::uint16_t length = static_cast<std::uint16_t>(sealed.size() - 2);
    sealed[0] = static_cast<std::uint8_t>(length);
    sealed[1] = static_cast<std::uint8_t>(length >> 8);
    std::memcpy(sealed.data() + 2, block.data(), block.size());
    BlowfishKeySchedule schedule;
    BlowfishSetKey(directoryPassword_.data(), static_cast<std::uint32_t>(directoryPassword_.size()), &schedule);
    BlowfishEncrypt(sealed.data() + 2, length, &schedule);
    block = std::move(sealed);
    return kResultOk;
  }
  ResultCode OnEntryData(FileHeaderFields& header, EntryDataSource& plain,
                         std::unique_ptr<EntryDataSource>& replacement) override {
    if (cipherType_ == 0) return kResultOk;
    ByteVector data;
    std::uint8_t buffer[4096];
    for (;;) {
      const std::int64_t got = plain.Read(buffer, sizeof(buffer));
      if (got < 0) return kResultFileAccess;
      if (got == 0) break;
      data.insert(data.end(), buffer, buffer + got);
    }
    // AES works on 16-byte blocks, so 20 bytes grow to 32 with zeros. Empty data stays empty,
    // hence the check before AesEncrypt.
    data.resize((data.size() + 15) & ~std::size_t{15}, 0);
    AesKeySchedule schedule;
    SetupAesKey(entryPassword_.data(), static_cast<std::uint32_t>(entryPassword_.size()), kAesEncipher, cipherType_,
                &schedule);
    if (!data.empty()) AesEncrypt(data.data(), static_cast<std::uint32_t>(data.size()), &schedule);
    // Any cipher type other than 0 and kCipherAes128 is marked as AES-256.
    header.flags |= cipherType_ == kCipherAes128 ? format::kFileAes128 : format::kFileAes256;
    // The packed size counts the padding; the unpacked size is left alone, so the true length of
    // the data is not lost.
    header.packedSize = data.size();
    replacement = std::make_unique<OwnedDataSource>(std::move(data));
    return kResultOk;
  }

 private:
  std::string directoryPassword_;
  std::string entryPassword_;
  std::uint32_t cipherType_;
};

}  // namespace lbx::archivetest
