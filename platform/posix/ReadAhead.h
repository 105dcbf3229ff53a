// Read-ahead for files opened only for reading. Archive readers ask for a few
// bytes at a time (a block head, then its fields, then a seek over the data),
// and on Linux every such ReadFile and SeekFile was a system call: a tenth of
// the time of testing an archive of small files. A descriptor with read-ahead
// keeps the file bytes after its logical position in a small buffer; reads and
// seeks that stay inside it make no call, larger reads go straight through.
//
// The descriptor's own offset then lies ahead of the logical position, so every
// call that uses the offset must go through these functions. Only regular files
// opened for reading get a buffer: nothing writes through such a descriptor.
#pragma once

#include <sys/types.h>

#include <cstdint>

namespace lbx::platform::posix {

// Gives a descriptor just opened for reading its buffer (none for descriptors
// that are no regular files, or when memory runs out).
void StartReadAhead(int descriptor);
// Frees the buffer before the descriptor is closed.
void EndReadAhead(int descriptor);

// read() through the buffer: bytes delivered, 0 at the end of the file, -1 with
// errno on failure.
ssize_t ReadThrough(int descriptor, unsigned char* bytes, std::uint32_t count);
// lseek() through the buffer: the new logical position, or -1 with errno.
off_t SeekThrough(int descriptor, off_t distance, int whence);

}  // namespace lbx::platform::posix
