// The output part shared by the window decoders (the LZ method and method 7):
// the ring buffer of decoded bytes that matches copy from, the flush that hands
// it to the output step in window-bounded chunks, and the progress threshold.
//
// The chunks are part of the format, because the filters restart at every
// chunk: a decoder flushes exactly when writePos reaches windowSize (before it
// wraps to 0) and once at the end of an entry, and nowhere else.
//
// Invariants between decoding steps: windowSize is 0 or a power of two from
// 2^15 to 2^30; writePos < windowSize; flushedPos <= windowSize.
#pragma once

#include <cstdint>

#include "codecs/DecodeContext.h"
#include "codecs/filters/OutputFilters.h"
#include "startup/ResultCode.h"

namespace lbx {

class WindowOutput {
 public:
  static constexpr std::uint32_t kMinWindowSize = 1u << 15;
  static constexpr std::uint32_t kMaxWindowSize = 1u << 30;
  static constexpr std::uint32_t kMinProgressStep = 32768;

  WindowOutput() = default;
  ~WindowOutput();
  WindowOutput(const WindowOutput&) = delete;
  WindowOutput& operator=(const WindowOutput&) = delete;

  void Attach(DecodeContext* context) { context_ = context; }

  // Replaces the window by one of size bytes (called when size differs from
  // windowSize). A solid entry cannot change a running window's size: 28080.
  // No memory: 28003 and no window. The new window starts at position 0.
  ResultCode ResizeWindow(std::uint32_t solid, std::uint32_t size);

  // Hands what was decoded since the last flush to the output step.
  void FlushWindow();

  // Copies length bytes from distance back, byte by byte in effect (so a
  // distance below the length repeats the pattern), flushing at the window end.
  void CopyMatch(std::uint32_t length, std::uint32_t distance);

  void PutByte(std::uint8_t value) {
    window[writePos] = value;
    if (++writePos == windowSize) {
      FlushWindow();
      writePos = 0;
    }
  }

  // The byte distance back from writePos.
  std::uint8_t ByteAt(std::uint32_t distance) const { return window[(writePos - distance) & (windowSize - 1)]; }

  void WriteOutput(const std::uint8_t* bytes, std::uint32_t count);

  // Progress by threshold: a report once the bytes decoded since the last one
  // reach max(1 % of the entry, 32768), checked at the start of each step, and
  // one for the rest at the end of the entry.
  void StartProgress(std::uint64_t unpackedSize);
  void CheckProgress(std::uint64_t decoded) {
    if (decoded - reported_ >= progressStep_) ReportDecoded(decoded);
  }
  void FinishProgress(std::uint64_t decoded) { ReportDecoded(decoded); }
  // The decoded count at which CheckProgress reports next: a loop that decodes
  // many steps at a time runs up to it and no further.
  std::uint64_t NextProgressAt() const { return reported_ + progressStep_; }

  std::uint32_t windowSize = 0;
  std::uint8_t* window = nullptr;
  std::uint8_t* outputBuffer = nullptr;  // where the filters work, so that the window stays unfiltered
  std::uint32_t writePos = 0;
  std::uint32_t flushedPos = 0;
  // Positions from here on were never written since the window was allocated
  // (still zero). Writes run in order from a position that is at most this,
  // so the largest writePos seen at a flush or a fast decoding run bounds them.
  std::uint32_t writtenEnd = 0;
  OutputFilters filters = {};

 private:
  void ReleaseWindow();
  // Writes a chunk and takes it from the bytes the entry may still deliver.
  void Deliver(const std::uint8_t* bytes, std::uint32_t count);
  void ReportDecoded(std::uint64_t decoded);

  DecodeContext* context_ = nullptr;
  std::uint64_t reported_ = 0;
  std::uint32_t progressStep_ = kMinProgressStep;
};

}  // namespace lbx
