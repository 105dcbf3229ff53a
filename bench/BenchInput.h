// What the benchmarks share: packed bytes served from memory to a decoder, and
// the file named by LBX_BENCH_FILE as the input to measure on.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "codecs/PackedSource.h"

namespace lbx::bench {

// A decoder's packed input from a byte vector; Rewind starts it again for the
// next repetition.
class MemoryInput final : public PackedSource {
 public:
  explicit MemoryInput(const std::vector<std::uint8_t>& bytes) : bytes_(bytes) {}
  void Rewind() { position_ = 0; }
  std::int64_t ReadPacked(void* destination, std::uint32_t count) override {
    std::size_t n = bytes_.size() - position_;
    if (n > count) n = count;
    if (n != 0) std::memcpy(destination, bytes_.data() + position_, n);
    position_ += n;
    return static_cast<std::int64_t>(n);
  }

 private:
  const std::vector<std::uint8_t>& bytes_;
  std::size_t position_ = 0;
};

// The bytes of the file LBX_BENCH_FILE names; empty when it is unset or cannot
// be read, so that a benchmark falls back on its own made-up input.
inline std::vector<std::uint8_t> BenchFileBytes() {
  const char* path = std::getenv("LBX_BENCH_FILE");
  if (path == nullptr) return {};
  std::ifstream file(path, std::ios::binary);
  return std::vector<std::uint8_t>((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// The file LBX_BENCH_FILE names, or the benchmark's own made-up input.
inline std::vector<std::uint8_t> BenchFileOr(std::vector<std::uint8_t> (*madeUp)()) {
  std::vector<std::uint8_t> bytes = BenchFileBytes();
  return bytes.empty() ? madeUp() : bytes;
}

}  // namespace lbx::bench
