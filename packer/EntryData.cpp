/*
 * Serves data by pulling: a caller asks a source for up to a count of bytes and repeats until it
 * gets 0 for the end or a negative value for failure. The memory source walks a position through a
 * span, while the file source forwards calls to a handle it owns. The helpers loop over the shared
 * interface because one read may deliver less than was asked. Reading uses a source up, so a file
 * that was measured must be rewound before its data is read again.
 */
#include "packer/EntryData.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "crypto/Crc32.h"
#include "startup/FileHelpers.h"

namespace lbx {

std::int64_t MemoryDataSource::Read(std::uint8_t* buffer, std::uint32_t count) {
  const std::size_t left = bytes_.size() - position_;
  // position_ never passes the size, so the subtraction cannot wrap; at the end n is 0, which
  // callers take as the end.
  const std::size_t n = count < left ? count : left;
  if (n != 0) std::memcpy(buffer, bytes_.data() + position_, n);
  position_ += n;
  return static_cast<std::int64_t>(n);
}

FileDataSource::~FileDataSource() {
  if (file_ != kInvalidFileHandle) FileClose(file_);
}

ResultCode FileDataSource::Open(const std::string& path) {
  // Opening again releases the earlier handle first. If the new open fails, file_ is invalid and
  // Read returns -1.
  if (file_ != kInvalidFileHandle) FileClose(file_);
  file_ = FileOpen(path.c_str(), "rb");
  return file_ == kInvalidFileHandle ? kResultFileAccess : kResultOk;
}

ResultCode FileDataSource::Rewind() {
  if (file_ == kInvalidFileHandle) return kResultFileAccess;
  return FileSeek(file_, 0, SeekOrigin::Begin) == 0 ? kResultOk : kResultFileAccess;
}

std::int64_t FileDataSource::Size() const { return file_ == kInvalidFileHandle ? -1 : FileGetSize(file_); }

std::int64_t FileDataSource::Read(std::uint8_t* buffer, std::uint32_t count) {
  if (file_ == kInvalidFileHandle) return -1;
  return FileRead(file_, buffer, count);
}

ResultCode MeasureData(EntryDataSource& source, std::uint32_t* dataCrc, std::uint64_t* size) {
  std::vector<std::uint8_t> buffer(1u << 16);
  // The register is stored without a final inversion, so an empty source yields 0xFFFFFFFF and
  // size 0. On a read error neither output is written.
  std::uint32_t crc = 0xFFFFFFFFu;
  std::uint64_t total = 0;
  for (;;) {
    const std::int64_t n = source.Read(buffer.data(), static_cast<std::uint32_t>(buffer.size()));
    if (n < 0) return kResultFileAccess;
    if (n == 0) break;
    crc = Crc32Update(crc, buffer.data(), static_cast<std::uint32_t>(n));
    total += static_cast<std::uint64_t>(n);
  }
  *dataCrc = crc;
  *size = total;
  return kResultOk;
}

ResultCode ReadUpTo(EntryDataSource& source, std::uint8_t* into, std::size_t count, std::size_t* got) {
  std::size_t have = 0;
  while (have < count) {
    // The cap keeps the request within 32 bits even where count is wider.
    const std::uint32_t ask = static_cast<std::uint32_t>(std::min<std::size_t>(count - have, 1u << 20));
    const std::int64_t n = source.Read(into + have, ask);
    if (n < 0) return kResultFileAccess;
    if (n == 0) break;
    have += static_cast<std::size_t>(n);
  }
  *got = have;
  return kResultOk;
}

ResultCode ReadUpTo(EntryDataSource& source, std::size_t count, std::vector<std::uint8_t>* piece) {
  piece->resize(count);
  std::size_t have = 0;
  // On failure have is still 0, so piece ends up empty even if some bytes had arrived.
  const ResultCode read = ReadUpTo(source, piece->data(), count, &have);
  piece->resize(have);
  return read;
}

ResultCode ReadFileBytes(const std::string& path, std::vector<std::uint8_t>* bytes) {
  FileDataSource source;
  if (source.Open(path) != kResultOk) return kResultFileAccess;
  // Cleared only after a successful open; a later read error leaves the part read so far.
  bytes->clear();
  std::vector<std::uint8_t> buffer(1u << 16);
  for (;;) {
    const std::int64_t n = source.Read(buffer.data(), static_cast<std::uint32_t>(buffer.size()));
    if (n < 0) return kResultFileAccess;
    if (n == 0) return kResultOk;
    bytes->insert(bytes->end(), buffer.begin(), buffer.begin() + n);
  }
}

}  // namespace lbx
