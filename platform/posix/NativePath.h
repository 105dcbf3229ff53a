// The boundary between lbx's paths (8-bit ANSI, backslash separators, perhaps a
// drive letter or a server name) and Linux paths (UTF-8, slash separators).
// Private to platform/posix.
//
// Towards Linux:   "X:\a\b" -> "/a/b"  (the one Linux file system is every drive)
//                  "\a\b"   -> "/a/b"
//                  "\\server\share\x" -> "/server/share/x"
//                  "X:a"    -> "a"     (drive-relative: relative to the current folder)
//                  "a\b"    -> "a/b"   (relative stays relative)
// Both "\" and "/" separate, as they do on Windows, and "." and ".." elements are
// folded by the text, as Windows folds them ("a\missing\..\b" -> "a/b").
// Towards lbx:     "/home/u/x" -> "\home\u\x", characters 1252 lacks become "?".
#pragma once

#include <cstddef>
#include <cstdint>

namespace lbx::platform::posix {

// Room for the longest Linux path (PATH_MAX) with its terminator.
inline constexpr std::size_t kNativePathSize = 4096;

// A converted path. ok is false (and the last error is set to "name too long")
// when the UTF-8 form does not fit.
struct NativePath {
  explicit NativePath(const char* ansiPath);
  const char* c_str() const { return text; }
  bool ok;
  char text[kNativePathSize];
};

// Converts a Linux path to lbx's form into out (terminated within size > 0) and
// returns the length the full ANSI text needs.
std::size_t FromNativePath(const char* nativePath, char* out, std::size_t size);

// Copies text of the given length into a caller's buffer by the Win32 rule for
// folder queries: the length without terminator when it fits, otherwise the
// size needed including the terminator (and the buffer is left as it is).
std::uint32_t CopyOutWin32(const char* text, std::size_t length, char* buffer, std::uint32_t size);

}  // namespace lbx::platform::posix
