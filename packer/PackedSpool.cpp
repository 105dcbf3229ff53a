#include "packer/PackedSpool.h"

#include <algorithm>
#include <cstring>

#include "startup/FileHelpers.h"

namespace lbx {

PackedSpool::PackedSpool(std::string besidePath, std::size_t memoryBytes)
    : besidePath_(std::move(besidePath)), memoryBytes_(memoryBytes) {}

PackedSpool::~PackedSpool() { Clear(); }

void PackedSpool::Clear() {
  if (file_ != kInvalidFileHandle) {
    FileClose(file_);
    file_ = kInvalidFileHandle;
    FileDelete(temporaryPath_.c_str());
  }
  temporaryPath_.clear();
  memory_.clear();
  size_ = 0;
  readPosition_ = 0;
}

ResultCode PackedSpool::Spill(const std::uint8_t* bytes, std::size_t count) {
  for (std::size_t done = 0; done < count;) {
    const std::uint32_t take = static_cast<std::uint32_t>(std::min<std::size_t>(count - done, 1u << 30));
    if (FileWrite(file_, bytes + done, take) != take) return kResultDiskFull;
    done += take;
  }
  return kResultOk;
}

ResultCode PackedSpool::Append(std::vector<std::uint8_t>& bytes) {
  if (file_ == kInvalidFileHandle && memory_.size() + bytes.size() > memoryBytes_) {
    std::vector<char> temporary(besidePath_.size() + 16, '\0');
    file_ = CreateFileBeside(besidePath_.c_str(), true, temporary.data(), static_cast<std::uint32_t>(temporary.size()));
    if (file_ == kInvalidFileHandle) return kResultFileAccess;
    temporaryPath_ = temporary.data();
    const ResultCode moved = Spill(memory_.data(), memory_.size());
    memory_.clear();
    memory_.shrink_to_fit();
    if (moved != kResultOk) return moved;
  }
  ResultCode result = kResultOk;
  if (file_ != kInvalidFileHandle) {
    result = Spill(bytes.data(), bytes.size());
  } else {
    memory_.insert(memory_.end(), bytes.begin(), bytes.end());
  }
  size_ += bytes.size();
  bytes.clear();
  return result;
}

ResultCode PackedSpool::StartReading() {
  readPosition_ = 0;
  if (file_ == kInvalidFileHandle) return kResultOk;
  return FileSeek(file_, 0, SeekOrigin::Begin) == 0 ? kResultOk : kResultFileAccess;
}

std::int64_t PackedSpool::Read(std::uint8_t* buffer, std::uint32_t count) {
  if (file_ != kInvalidFileHandle) return FileRead(file_, buffer, count);
  const std::size_t n = std::min<std::size_t>(count, memory_.size() - readPosition_);
  if (n != 0) std::memcpy(buffer, memory_.data() + readPosition_, n);
  readPosition_ += n;
  return static_cast<std::int64_t>(n);
}

}  // namespace lbx
