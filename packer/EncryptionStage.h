// Password protection as the writer stores it, in the two independent forms
// of the format:
//
// - Entries: the packed data of every file entry enciphered with AES in ECB
//   mode, key MD5(password) for cipher type 1 (AES-128) or SHA-256(password)
//   for type 2 (AES-256), flag 0x0002 or 0x1000 on the entry. The stream is
//   padded with zeros to whole 16-byte blocks, so the packed size grows by up
//   to 15 bytes; the writer splits the enciphered stream across volumes
//   wherever it likes, because a reader joins the parts before deciphering.
// - The archive directory: every block after a main header stored as a u16
//   length L and the block, zero-padded to L (a multiple of 8) and enciphered
//   with Blowfish under MD5 of the first 260 password bytes; main header flag
//   0x0002. The key is set up for every block and wiped right after it, as a
//   reader does, so no schedule outlives the block it served.
//
// Neither form has salt, IV or iterations: the keys are plain digests of the
// password. That is the format; the tool warns about it.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "crypto/Blowfish.h"
#include "packer/ArchiveStage.h"
#include "startup/ResultCode.h"

namespace lbx {

// The longest password a reader can be given back: its password buffers hold
// 271 characters and a terminator. An entry key made from a longer password
// could never be derived again by a reader.
inline constexpr std::size_t kLongestPassword = 271;

// The longest plain block an enciphered directory can hold: padded to 8 it
// must still fit the u16 length.
inline constexpr std::uint32_t kLongestEncipheredBlock = 0xFFF8;

class EncryptionStage final : public ArchiveStage {
 public:
  EncryptionStage() = default;
  EncryptionStage(const EncryptionStage&) = delete;
  EncryptionStage& operator=(const EncryptionStage&) = delete;
  // Wipes the passwords.
  ~EncryptionStage() override;

  // Entries under cipherType (kCipherAes128 or kCipherAes256) with password.
  // 28008 for another cipher type or a password longer than kLongestPassword.
  // An empty password is allowed: AES-256 then uses the all-zero key, AES-128
  // the MD5 of the empty text.
  ResultCode SetEntryPassword(std::uint32_t cipherType, std::string_view password);

  // The directory under password; only its first 260 characters count.
  void SetDirectoryPassword(std::string_view password);

  bool EncryptsEntries() const { return cipherType_ != 0; }
  bool EncryptsDirectory() const { return directoryEnabled_; }

  std::uint16_t MainHeaderFlags() const override;
  std::uint64_t StoredBlockSize(std::uint32_t blockSize) const override;
  ResultCode OnHeaderBlock(ByteVector& block) override;
  ResultCode OnEntryData(FileHeaderFields& header, EntryDataSource& plain,
                         std::unique_ptr<EntryDataSource>& replacement) override;

 private:
  std::uint32_t cipherType_ = 0;
  char entryPassword_[kLongestPassword + 1] = {};
  std::uint32_t entryPasswordLength_ = 0;
  bool directoryEnabled_ = false;
  // Only what the directory key is made from is kept.
  char directoryPassword_[kBlowfishPasswordLimit] = {};
  std::uint32_t directoryPasswordLength_ = 0;
};

}  // namespace lbx
