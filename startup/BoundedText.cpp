// Bounded text operations with the result conventions of the Windows string-safe
// functions, written here so that both builds cut and report alike and the stub
// carries no C library formatter (with its floating-point and locale code).
#include "startup/BoundedText.h"

#include <cstddef>
#include <cstring>

#include "platform/Text.h"

namespace lbx {
namespace {

// The largest destination size (and count) the string-safe functions accept.
constexpr std::uint32_t kMaxTextSize = 2147483647u;

// Widths and precisions are capped far above any text this program formats, so
// the padding arithmetic cannot overflow.
constexpr int kFieldLimit = 1 << 24;

bool IsValidSize(std::uint32_t size) { return size != 0 && size <= kMaxTextSize; }

// Copies up to n characters of source (stopping at its terminator) into a
// destination of size bytes, always terminating it. The caller has checked size.
std::uint32_t CopyBounded(char* destination, std::uint32_t size, const char* source, std::uint32_t n) {
  std::uint32_t room = size - 1;
  std::uint32_t i = 0;
  if (source != nullptr) {
    while (i < room && i < n && source[i] != '\0') {
      destination[i] = source[i];
      ++i;
    }
  }
  destination[i] = '\0';
  // Cut when characters remain that were asked for but did not fit.
  bool cut = source != nullptr && i == room && i < n && source[i] != '\0';
  return cut ? kTextTruncated : kTextOk;
}

// Output of the formatter: keeps what fits in size - 1 bytes and counts the rest,
// so a cut can be told from an exact fit.
struct FormatSink {
  char* out;
  std::uint32_t room;
  std::uint32_t used;
  bool overflow;

  void Put(char c) {
    if (used < room) {
      out[used++] = c;
    } else {
      overflow = true;
    }
  }
  void Repeat(char c, int count) {
    for (int i = 0; i < count; ++i) Put(c);
  }
  void PutText(const char* text, std::size_t length) {
    for (std::size_t i = 0; i < length; ++i) Put(text[i]);
  }
};

struct FormatSpec {
  bool leftAlign;
  bool plusSign;
  bool spaceSign;
  bool alternate;
  bool zeroPad;
  int width;
  int precision;  // -1 when absent
};

enum class Length { Default, Char, Short, Long, LongLong, Size, Max, PtrDiff };

// Pads a field of length characters to the width, on the side the flags ask for.
void PutPadded(FormatSink& sink, const FormatSpec& conversion, const char* text, std::size_t length) {
  int pad = conversion.width > static_cast<int>(length) ? conversion.width - static_cast<int>(length) : 0;
  if (!conversion.leftAlign) sink.Repeat(' ', pad);
  sink.PutText(text, length);
  if (conversion.leftAlign) sink.Repeat(' ', pad);
}

void PutInteger(FormatSink& sink, const FormatSpec& conversion, unsigned long long magnitude, bool negative,
                bool isSigned, unsigned base, bool upper) {
  const char* digitSet = upper ? "0123456789ABCDEF" : "0123456789abcdef";
  char digits[24];  // 22 octal digits hold 64 bits
  int count = 0;
  for (unsigned long long v = magnitude; v != 0; v /= base) digits[count++] = digitSet[v % base];

  // C rules: the precision is the least number of digits; a zero shown with
  // precision 0 has no digits at all.
  int minDigits = conversion.precision >= 0 ? conversion.precision : 1;
  int zeros = minDigits > count ? minDigits - count : 0;
  if (base == 8 && conversion.alternate && zeros == 0 && (count == 0 || digits[count - 1] != '0')) zeros = 1;

  char prefix[2];
  int prefixLength = 0;
  if (isSigned) {
    if (negative) {
      prefix[prefixLength++] = '-';
    } else if (conversion.plusSign) {
      prefix[prefixLength++] = '+';
    } else if (conversion.spaceSign) {
      prefix[prefixLength++] = ' ';
    }
  } else if (base == 16 && conversion.alternate && magnitude != 0) {
    prefix[prefixLength++] = '0';
    prefix[prefixLength++] = upper ? 'X' : 'x';
  }

  int body = prefixLength + zeros + count;
  int pad = conversion.width > body ? conversion.width - body : 0;
  bool padWithZeros = conversion.zeroPad && !conversion.leftAlign && conversion.precision < 0;
  if (padWithZeros) {
    zeros += pad;
    pad = 0;
  }
  if (!conversion.leftAlign) sink.Repeat(' ', pad);
  sink.PutText(prefix, static_cast<std::size_t>(prefixLength));
  sink.Repeat('0', zeros);
  while (count > 0) sink.Put(digits[--count]);
  if (conversion.leftAlign) sink.Repeat(' ', pad);
}

long long ReadSigned(std::va_list& args, Length length) {
  switch (length) {
    case Length::Char: return static_cast<signed char>(va_arg(args, int));
    case Length::Short: return static_cast<short>(va_arg(args, int));
    case Length::Long: return va_arg(args, long);
    case Length::LongLong: return va_arg(args, long long);
    case Length::Size: return static_cast<long long>(va_arg(args, std::size_t));
    case Length::Max: return static_cast<long long>(va_arg(args, std::intmax_t));
    case Length::PtrDiff: return va_arg(args, std::ptrdiff_t);
    case Length::Default: break;
  }
  return va_arg(args, int);
}

unsigned long long ReadUnsigned(std::va_list& args, Length length) {
  switch (length) {
    case Length::Char: return static_cast<unsigned char>(va_arg(args, unsigned));
    case Length::Short: return static_cast<unsigned short>(va_arg(args, unsigned));
    case Length::Long: return va_arg(args, unsigned long);
    case Length::LongLong: return va_arg(args, unsigned long long);
    case Length::Size: return va_arg(args, std::size_t);
    case Length::Max: return static_cast<unsigned long long>(va_arg(args, std::uintmax_t));
    case Length::PtrDiff: return static_cast<unsigned long long>(va_arg(args, std::ptrdiff_t));
    case Length::Default: break;
  }
  return va_arg(args, unsigned);
}

int ReadNumber(const char*& p) {
  int value = 0;
  while (*p >= '0' && *p <= '9') {
    value = value * 10 + (*p - '0');
    if (value > kFieldLimit) value = kFieldLimit;
    ++p;
  }
  return value;
}

// Formats one directive starting after its "%"; returns the position after it.
// A directive this formatter does not know is written out as it stands and
// consumes no argument.
const char* FormatDirective(FormatSink& sink, const char* p, std::va_list& args) {
  const char* start = p - 1;
  FormatSpec conversion{false, false, false, false, false, 0, -1};
  for (;; ++p) {
    if (*p == '-') {
      conversion.leftAlign = true;
    } else if (*p == '+') {
      conversion.plusSign = true;
    } else if (*p == ' ') {
      conversion.spaceSign = true;
    } else if (*p == '#') {
      conversion.alternate = true;
    } else if (*p == '0') {
      conversion.zeroPad = true;
    } else {
      break;
    }
  }
  if (*p == '*') {
    ++p;
    conversion.width = va_arg(args, int);
    if (conversion.width > kFieldLimit) conversion.width = kFieldLimit;
    if (conversion.width < 0) {
      conversion.leftAlign = true;
      conversion.width = conversion.width < -kFieldLimit ? kFieldLimit : -conversion.width;
    }
  } else {
    conversion.width = ReadNumber(p);
  }
  if (*p == '.') {
    ++p;
    if (*p == '*') {
      ++p;
      conversion.precision = va_arg(args, int);
      if (conversion.precision < 0) conversion.precision = -1;
      if (conversion.precision > kFieldLimit) conversion.precision = kFieldLimit;
    } else {
      conversion.precision = ReadNumber(p);
    }
  }

  Length length = Length::Default;
  if (p[0] == 'h') {
    length = p[1] == 'h' ? Length::Char : Length::Short;
    p += p[1] == 'h' ? 2 : 1;
  } else if (p[0] == 'l') {
    length = p[1] == 'l' ? Length::LongLong : Length::Long;
    p += p[1] == 'l' ? 2 : 1;
  } else if (p[0] == 'z') {
    length = Length::Size;
    ++p;
  } else if (p[0] == 'j') {
    length = Length::Max;
    ++p;
  } else if (p[0] == 't') {
    length = Length::PtrDiff;
    ++p;
  }

  switch (*p) {
    case 'd':
    case 'i': {
      long long value = ReadSigned(args, length);
      unsigned long long magnitude =
          value < 0 ? 0ull - static_cast<unsigned long long>(value) : static_cast<unsigned long long>(value);
      PutInteger(sink, conversion, magnitude, value < 0, true, 10, false);
      return p + 1;
    }
    case 'u': PutInteger(sink, conversion, ReadUnsigned(args, length), false, false, 10, false); return p + 1;
    case 'o': PutInteger(sink, conversion, ReadUnsigned(args, length), false, false, 8, false); return p + 1;
    case 'x': PutInteger(sink, conversion, ReadUnsigned(args, length), false, false, 16, false); return p + 1;
    case 'X': PutInteger(sink, conversion, ReadUnsigned(args, length), false, false, 16, true); return p + 1;
    case 'p': {
      FormatSpec pointerSpec = conversion;
      pointerSpec.alternate = true;
      auto value = reinterpret_cast<std::uintptr_t>(va_arg(args, void*));
      PutInteger(sink, pointerSpec, value, false, false, 16, false);
      return p + 1;
    }
    case 'c': {
      char c = static_cast<char>(va_arg(args, int));
      PutPadded(sink, conversion, &c, 1);
      return p + 1;
    }
    case 's': {
      const char* text = va_arg(args, const char*);
      if (text == nullptr) text = "(null)";
      std::size_t n = 0;
      while (text[n] != '\0' && (conversion.precision < 0 || n < static_cast<std::size_t>(conversion.precision))) ++n;
      PutPadded(sink, conversion, text, n);
      return p + 1;
    }
    case '%': sink.Put('%'); return p + 1;
    default: break;
  }
  // Unknown or unfinished directive: write it literally.
  const char* end = *p != '\0' ? p + 1 : p;
  sink.PutText(start, static_cast<std::size_t>(end - start));
  return end;
}

}  // namespace

int BytesEqual(const void* a, const void* b, std::uint32_t n) { return std::memcmp(a, b, n) == 0 ? 1 : 0; }

void UpperCase(char* text) {
  if (text != nullptr) platform::CharUpper(text);
}

int CompareNoCase(const char* a, const char* b) { return platform::CompareTextNoCase(a, b); }

std::uint32_t BoundedCopy(char* destination, std::uint32_t size, const char* source) {
  if (destination == nullptr || !IsValidSize(size)) return kTextInvalidArgument;
  return CopyBounded(destination, size, source, kMaxTextSize);
}

std::uint32_t BoundedCopyN(char* destination, std::uint32_t size, const char* source, std::uint32_t n) {
  if (destination == nullptr || !IsValidSize(size)) return kTextInvalidArgument;
  if (n > kMaxTextSize) {
    // A count beyond any text is refused, but the destination is still left terminated.
    destination[0] = '\0';
    return kTextInvalidArgument;
  }
  return CopyBounded(destination, size, source, n);
}

std::uint32_t BoundedAppend(char* destination, std::uint32_t size, const char* source) {
  if (destination == nullptr || !IsValidSize(size)) return kTextInvalidArgument;
  const void* end = std::memchr(destination, '\0', size);
  if (end == nullptr) return kTextInvalidArgument;
  auto length = static_cast<std::uint32_t>(static_cast<const char*>(end) - destination);
  return CopyBounded(destination + length, size - length, source, kMaxTextSize);
}

std::uint32_t BoundedFormatV(char* destination, std::uint32_t size, const char* format, std::va_list args) {
  if (destination == nullptr || !IsValidSize(size)) return kTextInvalidArgument;
  FormatSink sink{destination, size - 1, 0, false};
  std::va_list work;
  va_copy(work, args);
  for (const char* p = format != nullptr ? format : ""; *p != '\0';) {
    if (*p == '%') {
      p = FormatDirective(sink, p + 1, work);
    } else {
      sink.Put(*p++);
    }
  }
  va_end(work);
  destination[sink.used] = '\0';
  return sink.overflow ? kTextTruncated : kTextOk;
}

std::uint32_t BoundedFormat(char* destination, std::uint32_t size, const char* format, ...) {
  std::va_list args;
  va_start(args, format);
  std::uint32_t status = BoundedFormatV(destination, size, format, args);
  va_end(args);
  return status;
}

}  // namespace lbx
