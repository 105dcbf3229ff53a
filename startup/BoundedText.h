// Bounded text operations. The destination is always terminated within its size;
// a result that does not fit is cut. Callers never look at the status: truncation
// is the accepted outcome everywhere. The status values are those of the Windows
// string-safe functions, so both builds report alike.
#pragma once

#include <cstdarg>
#include <cstdint>

namespace lbx {

inline constexpr std::uint32_t kTextOk = 0;
inline constexpr std::uint32_t kTextTruncated = 0x8007007Au;
inline constexpr std::uint32_t kTextInvalidArgument = 0x80070057u;

// 1 when the first n bytes (n >= 1) of a and b are equal, else 0.
int BytesEqual(const void* a, const void* b, std::uint32_t n);
// Upper-cases in place by the rules of the ANSI code page.
void UpperCase(char* text);
// Case-insensitive comparison by the rules of the ANSI code page.
int CompareNoCase(const char* a, const char* b);

std::uint32_t BoundedCopy(char* destination, std::uint32_t size, const char* source);
// Copies at most n characters of source.
std::uint32_t BoundedCopyN(char* destination, std::uint32_t size, const char* source, std::uint32_t n);
std::uint32_t BoundedAppend(char* destination, std::uint32_t size, const char* source);
// printf-style ("%s", "%u", "%lu", "%ld", "%d", "%x", "%%", widths and precisions).
std::uint32_t BoundedFormat(char* destination, std::uint32_t size, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
std::uint32_t BoundedFormatV(char* destination, std::uint32_t size, const char* format, std::va_list args);

}  // namespace lbx
