// UTF-16 to the system's ANSI code page with the system's own conversion.
#include "platform/WideText.h"

#include <cstring>

#include "platform/win32/Win32Api.h"

namespace lbx::platform {

std::uint32_t WideToAnsi(const std::uint8_t* utf16le, std::uint32_t count, char* ansi, std::uint32_t size) {
  if (utf16le == nullptr || ansi == nullptr || count == 0 || size == 0) return 0;
  // The stored bytes need not be aligned for wchar_t; convert from a copy in
  // pieces so that no allocation is needed.
  constexpr std::uint32_t kPiece = 512;
  wchar_t units[kPiece];
  std::uint32_t written = 0;
  std::uint32_t done = 0;
  while (done < count && written < size) {
    std::uint32_t n = count - done;
    if (n > kPiece) n = kPiece;
    // Do not split a surrogate pair between two pieces.
    if (n == kPiece && done + n < count) {
      std::uint32_t last = utf16le[2 * (done + n - 1)] | (static_cast<std::uint32_t>(utf16le[2 * (done + n - 1) + 1]) << 8);
      if (last >= 0xD800 && last <= 0xDBFF) --n;
    }
    std::memcpy(units, utf16le + 2 * done, 2 * n);
    int got = ::WideCharToMultiByte(CP_ACP, 0, units, static_cast<int>(n), ansi + written,
                                    static_cast<int>(size - written), nullptr, nullptr);
    if (got <= 0) break;
    written += static_cast<std::uint32_t>(got);
    done += n;
  }
  return written;
}

}  // namespace lbx::platform
