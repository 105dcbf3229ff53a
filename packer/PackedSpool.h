// The packed bytes of one entry on their way to the archive writer, which
// needs the packed size before the first byte: held in memory up to a limit
// and beyond it in a temporary file beside a given path (the archive), so that
// packing a large file does not hold its packed form in memory.
//
// Usage per entry: Append as the encoder produces bytes, then StartReading and
// hand the spool to the writer as the entry's data source; Clear before the
// next entry. The temporary file is deleted by Clear and the destructor.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "packer/EntryData.h"
#include "platform/FileSystem.h"
#include "startup/ResultCode.h"

namespace lbx {

class PackedSpool final : public EntryDataSource {
 public:
  static constexpr std::size_t kDefaultMemoryBytes = 16u << 20;

  // besidePath: the temporary file is created beside it (CreateFileBeside).
  explicit PackedSpool(std::string besidePath, std::size_t memoryBytes = kDefaultMemoryBytes);
  PackedSpool(const PackedSpool&) = delete;
  PackedSpool& operator=(const PackedSpool&) = delete;
  ~PackedSpool() override;

  // Adds bytes (and empties bytes, keeping its capacity): 0, or 28002 when
  // the temporary file cannot be created, 28004 when it cannot be written.
  ResultCode Append(std::vector<std::uint8_t>& bytes);
  std::uint64_t Size() const { return size_; }
  // Reading starts at the first byte again: 0, or 28002.
  ResultCode StartReading();
  std::int64_t Read(std::uint8_t* buffer, std::uint32_t count) override;
  // Empty again, for the next entry.
  void Clear();
  // Whether the bytes went to the temporary file (for tests).
  bool Spilled() const { return file_ != platform::kInvalidFileHandle; }

 private:
  ResultCode Spill(const std::uint8_t* bytes, std::size_t count);

  std::string besidePath_;
  std::size_t memoryBytes_;
  std::vector<std::uint8_t> memory_;
  std::string temporaryPath_;
  platform::FileHandle file_ = platform::kInvalidFileHandle;
  std::uint64_t size_ = 0;
  std::size_t readPosition_ = 0;  // in memory_, when nothing was spilled
};

}  // namespace lbx
