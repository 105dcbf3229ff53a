#include "packer/EncryptionStage.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "crypto/Aes.h"
#include "crypto/SecureWipe.h"
#include "archive/FormatConstants.h"

namespace lbx {

namespace {

constexpr std::uint32_t kAesBlock = 16;
constexpr std::uint32_t kBlowfishUnit = 8;
// Bytes enciphered at a time; a whole number of AES blocks, so only the last
// chunk of a stream ever needs padding.
constexpr std::uint32_t kChunkSize = 1u << 16;
static_assert(kChunkSize % kAesBlock == 0);

constexpr std::uint64_t RoundUp(std::uint64_t value, std::uint32_t unit) { return (value + unit - 1) / unit * unit; }

// Delivers the enciphered, padded form of the first plainSize bytes of plain:
// RoundUp(plainSize, 16) bytes in all, the zeros of the padding enciphered
// with the last block. Reads plain in whole chunks, whatever the writer asks
// for, so that every chunk but the last is a whole number of blocks.
class EncipheringSource final : public EntryDataSource {
 public:
  EncipheringSource(EntryDataSource& plain, std::uint64_t plainSize) : plain_(plain), plainLeft_(plainSize) {}
  EncipheringSource(const EncipheringSource&) = delete;
  EncipheringSource& operator=(const EncipheringSource&) = delete;
  ~EncipheringSource() override {
    SecureWipe(&key_, sizeof key_);
    // The buffer holds plain bytes whenever a read of the source failed.
    SecureWipe(buffer_.data(), buffer_.size());
  }

  bool SetKey(const char* password, std::uint32_t length, std::uint32_t cipherType) {
    return SetupAesKey(password, length, kAesEncipher, cipherType, &key_) != 0;
  }

  std::int64_t Read(std::uint8_t* out, std::uint32_t count) override {
    if (failed_) return -1;
    if (used_ == ready_) {
      if (plainLeft_ == 0) return 0;
      if (!Refill()) {
        failed_ = true;
        return -1;
      }
    }
    const std::uint32_t n = std::min(count, ready_ - used_);
    std::memcpy(out, buffer_.data() + used_, n);
    used_ += n;
    return n;
  }

 private:
  bool Refill() {
    if (buffer_.empty()) buffer_.resize(kChunkSize);
    const std::uint32_t want = static_cast<std::uint32_t>(std::min<std::uint64_t>(plainLeft_, kChunkSize));
    std::uint32_t got = 0;
    while (got < want) {
      const std::int64_t n = plain_.Read(buffer_.data() + got, want - got);
      // A source that ends before its stated size cannot be padded over:
      // the entry's header would describe bytes that are not the file.
      if (n <= 0) return false;
      got += static_cast<std::uint32_t>(n);
    }
    plainLeft_ -= got;
    const std::uint32_t padded = static_cast<std::uint32_t>(RoundUp(got, kAesBlock));
    std::memset(buffer_.data() + got, 0, padded - got);
    AesEncrypt(buffer_.data(), padded, &key_);
    ready_ = padded;
    used_ = 0;
    return true;
  }

  EntryDataSource& plain_;
  std::uint64_t plainLeft_;
  AesKeySchedule key_{};
  std::vector<std::uint8_t> buffer_;
  std::uint32_t ready_ = 0;
  std::uint32_t used_ = 0;
  bool failed_ = false;
};

}  // namespace

EncryptionStage::~EncryptionStage() {
  SecureWipe(entryPassword_, sizeof entryPassword_);
  SecureWipe(directoryPassword_, sizeof directoryPassword_);
}

ResultCode EncryptionStage::SetEntryPassword(std::uint32_t cipherType, std::string_view password) {
  if ((cipherType != kCipherAes128 && cipherType != kCipherAes256) || password.size() > kLongestPassword) {
    return kResultInvalidArgument;
  }
  SecureWipe(entryPassword_, sizeof entryPassword_);
  std::memcpy(entryPassword_, password.data(), password.size());
  entryPasswordLength_ = static_cast<std::uint32_t>(password.size());
  cipherType_ = cipherType;
  return kResultOk;
}

void EncryptionStage::SetDirectoryPassword(std::string_view password) {
  SecureWipe(directoryPassword_, sizeof directoryPassword_);
  const std::size_t kept = std::min<std::size_t>(password.size(), kBlowfishPasswordLimit);
  std::memcpy(directoryPassword_, password.data(), kept);
  directoryPasswordLength_ = static_cast<std::uint32_t>(kept);
  directoryEnabled_ = true;
}

std::uint16_t EncryptionStage::MainHeaderFlags() const {
  std::uint16_t flags = 0;
  if (directoryEnabled_) flags |= format::kMainEncryptedDirectory;
  if (cipherType_ != 0) flags |= format::kMainEncryptedEntries;
  return flags;
}

std::uint64_t EncryptionStage::StoredBlockSize(std::uint32_t blockSize) const {
  return directoryEnabled_ ? 2 + RoundUp(blockSize, kBlowfishUnit) : blockSize;
}

ResultCode EncryptionStage::OnHeaderBlock(ByteVector& block) {
  if (!directoryEnabled_) return kResultOk;
  if (block.size() > kLongestEncipheredBlock) return kResultInvalidArgument;
  const std::uint32_t length = static_cast<std::uint32_t>(RoundUp(block.size(), kBlowfishUnit));
  ByteVector stored(2 + length, 0);
  StoreLe16(stored.data(), static_cast<std::uint16_t>(length));
  std::memcpy(stored.data() + 2, block.data(), block.size());
  BlowfishKeySchedule schedule;
  BlowfishSetKey(directoryPassword_, directoryPasswordLength_, &schedule);
  BlowfishEncrypt(stored.data() + 2, length, &schedule);
  SecureWipe(&schedule, sizeof schedule);
  block = std::move(stored);
  return kResultOk;
}

ResultCode EncryptionStage::OnEntryData(FileHeaderFields& header, EntryDataSource& plain,
                                        std::unique_ptr<EntryDataSource>& replacement) {
  if (cipherType_ == 0) return kResultOk;
  // Without data there is nothing to encipher, and a flag would only make a
  // reader ask for a password that it has no way to check.
  if (header.packedSize == 0) return kResultOk;
  if (header.packedSize > ~std::uint64_t{0} - kAesBlock) return kResultInvalidArgument;
  auto source = std::make_unique<EncipheringSource>(plain, header.packedSize);
  if (!source->SetKey(entryPassword_, entryPasswordLength_, cipherType_)) return kResultInvalidArgument;
  header.flags &= static_cast<std::uint16_t>(~(format::kFileAes128 | format::kFileAes256));
  header.flags |= cipherType_ == kCipherAes128 ? format::kFileAes128 : format::kFileAes256;
  header.packedSize = RoundUp(header.packedSize, kAesBlock);
  replacement = std::move(source);
  return kResultOk;
}

}  // namespace lbx
