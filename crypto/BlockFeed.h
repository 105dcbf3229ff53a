// The part of a streaming digest's update that every block digest shares: bytes
// go through the partial-block buffer, whole blocks straight to the compressor.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace lbx {

// used: bytes already waiting in buffer (fewer than kBlockSize).
// compress(blocks, count) consumes count whole blocks.
template <std::uint32_t kBlockSize, typename Compress>
inline void FeedBlocks(std::uint8_t* buffer, std::uint32_t used, const std::uint8_t* in, std::uint32_t length,
                       Compress compress) {
  static_assert((kBlockSize & (kBlockSize - 1)) == 0, "block sizes are powers of two");
  if (used != 0) {
    const std::uint32_t room = kBlockSize - used;
    if (length < room) {
      std::memcpy(buffer + used, in, length);
      return;
    }
    std::memcpy(buffer + used, in, room);
    compress(buffer, std::size_t{1});
    in += room;
    length -= room;
  }
  if (length >= kBlockSize) {
    compress(in, std::size_t{length / kBlockSize});
    in += length & ~(kBlockSize - 1);
    length &= kBlockSize - 1;
  }
  if (length != 0) std::memcpy(buffer, in, length);
}

}  // namespace lbx
