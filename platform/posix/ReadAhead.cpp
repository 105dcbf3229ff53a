// The read-ahead buffers of descriptors opened for reading.
#include "platform/posix/ReadAhead.h"

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <limits>
#include <new>

namespace lbx::platform::posix {
namespace {

// Enough for the heads of several small entries; a skipped entry's data costs
// at most this much copying. Requests of half of it or more bypass the buffer.
constexpr std::uint32_t kBufferBytes = 16384;
// Descriptors above this read without a buffer.
constexpr int kMaxDescriptors = 1024;

struct Buffer {
  off_t start;          // file offset of data[0]; the descriptor's offset is start + size
  std::uint32_t size;   // valid bytes
  std::uint32_t at;     // the logical position is start + at, at <= size
  unsigned char data[kBufferBytes];
};

// One thread opens, reads and closes a given descriptor, so a slot is only ever
// touched by the thread that holds it open. The number is used again by the
// next descriptor opened, perhaps on another thread: the slots are atomic so
// that what one thread left there is what the next one sees.
std::atomic<Buffer*> gBuffers[kMaxDescriptors];

Buffer* Find(int descriptor) {
  return descriptor >= 0 && descriptor < kMaxDescriptors ? gBuffers[descriptor].load(std::memory_order_acquire)
                                                         : nullptr;
}

ssize_t ReadRetrying(int descriptor, unsigned char* bytes, std::size_t count) {
  ssize_t got;
  do {
    got = ::read(descriptor, bytes, count);
  } while (got < 0 && errno == EINTR);
  return got;
}

}  // namespace

void StartReadAhead(int descriptor) {
  if (descriptor < 0 || descriptor >= kMaxDescriptors) return;
  struct stat status;
  if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) return;
  Buffer* buffer = new (std::nothrow) Buffer;
  if (buffer == nullptr) return;
  buffer->start = 0;  // a descriptor just opened reads from the start
  buffer->size = 0;
  buffer->at = 0;
  // (A slot left by a descriptor closed behind our back is freed.)
  delete gBuffers[descriptor].exchange(buffer, std::memory_order_acq_rel);
}

void EndReadAhead(int descriptor) {
  if (descriptor < 0 || descriptor >= kMaxDescriptors) return;
  delete gBuffers[descriptor].exchange(nullptr, std::memory_order_acq_rel);
}

ssize_t ReadThrough(int descriptor, unsigned char* bytes, std::uint32_t count) {
  Buffer* buffer = Find(descriptor);
  if (buffer == nullptr) return ReadRetrying(descriptor, bytes, count);
  std::uint32_t done = 0;
  while (done < count) {
    if (buffer->at == buffer->size) {
      // Empty: the descriptor's offset is the logical position.
      buffer->start += buffer->size;
      buffer->size = 0;
      buffer->at = 0;
      const std::uint32_t want = count - done;
      if (want >= kBufferBytes / 2) {
        const ssize_t got = ReadRetrying(descriptor, bytes + done, want);
        if (got < 0) return done != 0 ? static_cast<ssize_t>(done) : -1;
        buffer->start += got;
        return static_cast<ssize_t>(done + static_cast<std::uint32_t>(got));
      }
      const ssize_t got = ReadRetrying(descriptor, buffer->data, kBufferBytes);
      if (got < 0) return done != 0 ? static_cast<ssize_t>(done) : -1;
      if (got == 0) break;
      buffer->size = static_cast<std::uint32_t>(got);
    }
    std::uint32_t take = buffer->size - buffer->at;
    if (take > count - done) take = count - done;
    std::memcpy(bytes + done, buffer->data + buffer->at, take);
    buffer->at += take;
    done += take;
  }
  return static_cast<ssize_t>(done);
}

off_t SeekThrough(int descriptor, off_t distance, int whence) {
  Buffer* buffer = Find(descriptor);
  if (buffer == nullptr) return ::lseek(descriptor, distance, whence);
  const off_t logical = buffer->start + buffer->at;
  off_t target;
  if (whence == SEEK_SET) {
    target = distance;
  } else if (whence == SEEK_CUR) {
    if ((distance > 0 && logical > std::numeric_limits<off_t>::max() - distance)) {
      errno = EOVERFLOW;
      return -1;
    }
    target = logical + distance;
  } else {
    // From the end: the system knows the size.
    const off_t position = ::lseek(descriptor, distance, whence);
    if (position < 0) return -1;
    buffer->start = position;
    buffer->size = 0;
    buffer->at = 0;
    return position;
  }
  if (target >= buffer->start && target - buffer->start <= static_cast<off_t>(buffer->size)) {
    buffer->at = static_cast<std::uint32_t>(target - buffer->start);
    return target;
  }
  // A target before the start fails here as it does in lseek (EINVAL).
  const off_t position = ::lseek(descriptor, target, SEEK_SET);
  if (position < 0) {
    // The descriptor's offset stayed where the buffer ends; so does the buffer.
    return -1;
  }
  buffer->start = position;
  buffer->size = 0;
  buffer->at = 0;
  return position;
}

}  // namespace lbx::platform::posix
