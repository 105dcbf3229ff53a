// UTF-16 to Windows-1252, the ANSI code page of the Linux layer. A surrogate
// pair is one character (which 1252 never has); a lone surrogate is one
// unknown character as well.
#include "platform/WideText.h"

#include "platform/posix/CodePage.h"

namespace lbx::platform {

std::uint32_t WideToAnsi(const std::uint8_t* utf16le, std::uint32_t count, char* ansi, std::uint32_t size) {
  if (utf16le == nullptr || ansi == nullptr) return 0;
  std::uint32_t written = 0;
  for (std::uint32_t i = 0; i < count && written < size; ++i) {
    std::uint32_t unit = utf16le[2 * i] | (static_cast<std::uint32_t>(utf16le[2 * i + 1]) << 8);
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < count) {
      std::uint32_t next = utf16le[2 * i + 2] | (static_cast<std::uint32_t>(utf16le[2 * i + 3]) << 8);
      if (next >= 0xDC00 && next <= 0xDFFF) ++i;
      ansi[written++] = '?';
      continue;
    }
    if (unit >= 0xD800 && unit <= 0xDFFF) {
      ansi[written++] = '?';
      continue;
    }
    ansi[written++] = static_cast<char>(posix::UnicodeToAnsi(unit));
  }
  return written;
}

}  // namespace lbx::platform
