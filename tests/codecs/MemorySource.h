// An entry's packed bytes held in memory, for feeding the bit reader in tests.
// Records the size of every request so that tests can see the buffer fills.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "codecs/PackedSource.h"

namespace lbx::test {

class MemorySource final : public PackedSource {
 public:
  MemorySource() = default;
  explicit MemorySource(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {}

  void Set(std::vector<std::uint8_t> bytes) {
    bytes_ = std::move(bytes);
    position_ = 0;
    requests.clear();
  }

  std::int64_t ReadPacked(void* destination, std::uint32_t count) override {
    requests.push_back(count);
    const std::size_t n = std::min<std::size_t>(count, bytes_.size() - position_);
    if (n != 0) std::memcpy(destination, bytes_.data() + position_, n);
    position_ += n;
    return static_cast<std::int64_t>(n);
  }

  std::size_t Position() const { return position_; }

  std::vector<std::uint32_t> requests;

 private:
  std::vector<std::uint8_t> bytes_;
  std::size_t position_ = 0;
};

}  // namespace lbx::test
