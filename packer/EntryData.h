// Where the writer takes an entry's packed bytes from: memory (bytes an encoder
// produced, or test data) or a file that is copied as it is (method 0).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/FileSystem.h"
#include "startup/ResultCode.h"

namespace lbx {

class EntryDataSource {
 public:
  virtual ~EntryDataSource() = default;
  // Up to count bytes into buffer: the number delivered, 0 at the end, -1 on a read error.
  virtual std::int64_t Read(std::uint8_t* buffer, std::uint32_t count) = 0;
};

// Bytes held by the caller; they must outlive the source.
class MemoryDataSource final : public EntryDataSource {
 public:
  explicit MemoryDataSource(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  std::int64_t Read(std::uint8_t* buffer, std::uint32_t count) override;

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t position_ = 0;
};

// A file read from its beginning to its end.
class FileDataSource final : public EntryDataSource {
 public:
  FileDataSource() = default;
  FileDataSource(const FileDataSource&) = delete;
  FileDataSource& operator=(const FileDataSource&) = delete;
  ~FileDataSource() override;
  // Opens the file for reading (shared with other readers and writers): 0 or 28002.
  ResultCode Open(const std::string& path);
  // Back to the first byte, for a second reading: 0 or 28002.
  ResultCode Rewind();
  // The file's size in bytes, or -1.
  std::int64_t Size() const;
  std::int64_t Read(std::uint8_t* buffer, std::uint32_t count) override;

 private:
  platform::FileHandle file_ = platform::kInvalidFileHandle;
};

// Reads a source to its end and returns the raw CRC-32 register (started at
// 0xFFFFFFFF, as a file header stores it) and the byte count; 0 or 28002.
ResultCode MeasureData(EntryDataSource& source, std::uint32_t* dataCrc, std::uint64_t* size);

// Reads up to count bytes of a source into piece (fewer at its end; piece is
// resized to what was read): 0, or 28002 when the source fails.
ResultCode ReadUpTo(EntryDataSource& source, std::size_t count, std::vector<std::uint8_t>* piece);
// The same into a buffer of at least count bytes; *got is what was read.
ResultCode ReadUpTo(EntryDataSource& source, std::uint8_t* into, std::size_t count, std::size_t* got);

// Reads a whole file into bytes (replacing what they held): 0 or 28002.
ResultCode ReadFileBytes(const std::string& path, std::vector<std::uint8_t>* bytes);

}  // namespace lbx
