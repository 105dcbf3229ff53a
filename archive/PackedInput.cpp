#include "archive/PackedInput.h"

#include <cstring>
#include <new>

#include "archive/ArchiveExtractor.h"
#include "crypto/SecureWipe.h"
#include "startup/FileHelpers.h"

namespace lbx {

PackedInput::PackedInput(ArchiveExtractor& extractor) : extractor_(extractor) { bits_.Attach(this); }

PackedInput::~PackedInput() { SecureWipe(&key_, sizeof(key_)); }

std::int64_t PackedInput::ReadPacked(void* destination, std::uint32_t count) {
  ArchiveExtractor& x = extractor_;
  std::uint8_t* out = static_cast<std::uint8_t*>(destination);
  const std::uint32_t asked = count;
  std::uint32_t total = 0;
  for (;;) {
    const std::int64_t remaining = x.unpack_.packedRemaining;
    std::uint32_t chunk = 0;
    if (remaining > 0) chunk = remaining < count ? static_cast<std::uint32_t>(remaining) : count;
    std::uint32_t got = 0;
    while (got < chunk) {
      std::int64_t n = FileRead(x.reader_.archiveFile, out + got, chunk - got);
      if (n <= 0) break;
      got += static_cast<std::uint32_t>(n);
    }
    x.unpack_.packedRemaining -= got;
    out += got;
    total += got;
    count -= got;
    if (x.continuation_.entryContinues == 0 || x.unpack_.packedRemaining > 0) {
      // A part that ends before its stated size while the file goes on in the
      // next volume is damaged: joining the next part here would shift the
      // stream, and an unfinished entry gets no CRC check to notice it.
      if (x.continuation_.entryContinues != 0 && got < chunk) x.Fail(kResultInvalidData);
      break;
    }
    // The next part is opened as soon as this one is used up, also when the
    // request is met: a caller that stops at the end of the packed size it
    // knows (the stored copy) then sees the next part's size.
    if (!x.OpenNextVolume()) return -1;
    if (count == 0) break;
  }
  if (x.cipherType_ != 0 && total > 0) {
    // Whole blocks of the caller's buffer only, should a caller ever ask for
    // a count that is not a multiple of 16.
    std::uint32_t length = total;
    if (((length + 15u) & ~15u) > asked) length = asked & ~15u;
    AesDecrypt(destination, length, &key_);
  }
  return total;
}

int ArchiveExtractor::SetupEntryKey(const EntryRecord& entry, bool askAgain) {
  if (cipherType_ != 1 && cipherType_ != 2) {
    Fail(kResultUnsupportedVersion);
    return 0;
  }
  if (reader_.filePassword[0] == '\0' || askAgain) {
    PasswordCallback ask = callbacks_.onFilePassword.function;
    if (ask == nullptr) {
      Fail(kResultCancelled);
      return 0;
    }
    char previous[kPathSize];
    std::memcpy(previous, reader_.filePasswordQuery, kPathSize);
    std::memset(reader_.filePasswordQuery, 0, kPathSize);
    std::int32_t reply = ask(callbacks_.onFilePassword.user, previous, reader_.filePasswordQuery,
                             FileNamePart(entry.name));
    SecureWipe(previous, sizeof(previous));
    reader_.filePasswordQuery[kPathSize - 1] = '\0';
    if (reply == 0) {
      Fail(kResultCancelled);
      return 0;
    }
    std::memcpy(reader_.filePassword, reader_.filePasswordQuery, kPathSize);
  }
  if (packedInput_ == nullptr ||
      !SetupAesKey(reader_.filePassword, static_cast<std::uint32_t>(std::strlen(reader_.filePassword)), kAesDecipher,
                   cipherType_, &packedInput_->Key())) {
    Fail(kResultInvalidArgument);
    return 0;
  }
  return 1;
}

bool ArchiveExtractor::CreatePackedInput() {
  DestroyPackedInput();
  packedInput_ = new (std::nothrow) PackedInput(*this);
  return packedInput_ != nullptr;
}

void ArchiveExtractor::DestroyPackedInput() {
  delete packedInput_;
  packedInput_ = nullptr;
}

}  // namespace lbx
