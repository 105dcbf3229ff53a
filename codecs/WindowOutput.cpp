// Window allocation, flush, match copy and progress of the window decoders.
#include "codecs/WindowOutput.h"

#include <bit>
#include <cstdlib>
#include <cstring>

#include "codecs/DamagedData.h"
#include "codecs/OutputStep.h"
#include "codecs/ReportProgress.h"
#include "platform/Memory.h"

namespace lbx {

WindowOutput::~WindowOutput() { ReleaseWindow(); }

void WindowOutput::ReleaseWindow() {
  platform::FreePages(window, windowSize);
  platform::FreePages(outputBuffer, windowSize);
  window = nullptr;
  outputBuffer = nullptr;
  windowSize = 0;
}

ResultCode WindowOutput::ResizeWindow(std::uint32_t solid, std::uint32_t size) {
  // A solid stream cannot change its dictionary.
  if (DamagedIf(context_->result, solid != 0 && windowSize != 0 && size != windowSize)) return kResultInvalidData;
  // Dictionary sizes come from a 4-bit header field; anything else would break
  // the position masks.
  if (DamagedIf(context_->result, size < kMinWindowSize || size > kMaxWindowSize || !std::has_single_bit(size))) {
    return kResultInvalidData;
  }
  ReleaseWindow();
  // Zeroed memory that the system hands out untouched: a large dictionary costs
  // only the pages a stream writes, and a damaged stream that reaches before
  // its first byte reads zeros, never stale heap contents.
  window = static_cast<std::uint8_t*>(platform::AllocatePages(size));
  outputBuffer = static_cast<std::uint8_t*>(platform::AllocatePages(size));
  if (window == nullptr || outputBuffer == nullptr) {
    windowSize = size;  // what both blocks were asked for, to give back
    ReleaseWindow();
    SetResult(*context_, kResultNoMemory);
    return kResultNoMemory;
  }
  windowSize = size;
  // Positions of the old window mean nothing in the new one (and could lie
  // outside it).
  writePos = 0;
  flushedPos = 0;
  writtenEnd = 0;
  return kResultOk;
}

void WindowOutput::WriteOutput(const std::uint8_t* bytes, std::uint32_t count) {
  lbx::WriteOutput(*context_, filters, bytes, count, outputBuffer);
}

void WindowOutput::FlushWindow() {
  if (writePos > writtenEnd) writtenEnd = writePos;  // a whole lap at the window end
  UnpackRecord& record = *context_->unpack;
  if (record.outputRemaining == 0) return;
  if (writePos == windowSize && flushedPos == windowSize) {
    Deliver(window, windowSize);
    flushedPos = 0;
    return;
  }
  if (writePos < flushedPos) {
    // Wrapped since the last flush: the tail of the window first. A flushedPos
    // equal to windowSize gives an empty tail.
    std::uint32_t tail = (windowSize - 1) & (0u - flushedPos);
    Deliver(window + (flushedPos & (windowSize - 1)), tail);
    Deliver(window, writePos);
  } else {
    Deliver(window + flushedPos, writePos - flushedPos);
  }
  flushedPos = writePos;
}

void WindowOutput::Deliver(const std::uint8_t* bytes, std::uint32_t count) {
  WriteOutput(bytes, count);
  // Only the flush's first test looks at the count: a last chunk that runs
  // past the entry's end (damaged data) still goes out whole, and leaves 0.
  UnpackRecord& record = *context_->unpack;
  record.outputRemaining -= count < record.outputRemaining ? count : record.outputRemaining;
}

void WindowOutput::CopyMatch(std::uint32_t length, std::uint32_t distance) {
  const std::uint32_t mask = windowSize - 1;
  const std::uint32_t source = (writePos - distance) & mask;

  // Fast path: neither the source nor the destination reaches the window end,
  // so no flush happens inside the copy.
  if (length < windowSize - writePos && length <= windowSize - source && source != writePos) {
    std::uint8_t* to = window + writePos;
    const std::uint8_t* from = window + source;
    writePos += length;
    if (source > writePos - length) {
      // The source lies ahead in memory (behind in the ring): reading forward
      // never meets a byte this copy wrote.
      std::memmove(to, from, length);
      return;
    }
    const std::uint32_t gap = static_cast<std::uint32_t>(to - from);
    if (gap >= length) {
      std::memcpy(to, from, length);
    } else if (gap == 1) {
      std::memset(to, *from, length);
    } else if (gap >= 8) {
      while (length >= 8) {
        std::memcpy(to, from, 8);
        to += 8;
        from += 8;
        length -= 8;
      }
      while (length-- != 0) *to++ = *from++;
    } else {
      while (length-- != 0) *to++ = *from++;
    }
    return;
  }

  for (std::uint32_t i = 0; i < length; ++i) {
    window[writePos] = window[(writePos - distance) & mask];
    if (++writePos == windowSize) {
      FlushWindow();
      writePos = 0;
    }
  }
}

void WindowOutput::StartProgress(std::uint64_t unpackedSize) {
  const std::uint32_t percent = static_cast<std::uint32_t>(unpackedSize / 100);
  progressStep_ = percent > kMinProgressStep ? percent : kMinProgressStep;
  reported_ = 0;
}

void WindowOutput::ReportDecoded(std::uint64_t decoded) {
  UnpackRecord& record = *context_->unpack;
  const std::uint64_t difference = decoded - reported_;
  record.producedBytes += difference;
  record.lastChunkSize = static_cast<std::uint32_t>(difference);
  ReportProgress(*context_);
  reported_ = decoded;
}

}  // namespace lbx
