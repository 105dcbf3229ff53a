/*
 * Expands numbered placeholders into a fixed buffer. FormatInserts scans the format once, copying
 * plain characters and resolving each escape; a placeholder with a conversion goes to Convert,
 * which rebuilds it as a printf format from accepted characters and formats it into a small local
 * buffer first. All text is appended through Output, whose used count is the shared write
 * position, so what does not fit is dropped while the scan goes on.
 */
#include "ui/InsertFormat.h"

#include <cstdarg>
#include <cstring>

#include "startup/BoundedText.h"

namespace lbx {

namespace {

// The output with its bound: every append is cut at the end of out.
struct Output {
  char* out;
  std::uint32_t size;
  std::uint32_t used;

  void Put(const char* text, std::uint32_t length) {
    // One byte is kept back for the terminator: with size 4, three characters fit and used stops
    // at 3.
    for (std::uint32_t i = 0; i < length && used + 1 < size; ++i) out[used++] = text[i];
    out[used] = '\0';
  }
  void Put(const char* text) { Put(text, static_cast<std::uint32_t>(std::strlen(text))); }
};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The conversion is assembled at run time from checked characters only.
void FormatBuilt(char* out, std::uint32_t size, const char* format, ...) {
  std::va_list args;
  va_start(args, format);
  BoundedFormatV(out, size, format, args);
  va_end(args);
}

// Converts insert by its conversion (the text between the two "!") into
// output; false for a conversion this formatter does not take.
bool Convert(const char* conversionText, std::uint32_t length, const Insert& insert, Output* output) {
  // "%", flags, width and precision, "ll" and the conversion.
  char printfFormat[24];
  if (length == 0 || length + 3 > sizeof printfFormat) return false;
  std::uint32_t put = 0;
  printfFormat[put++] = '%';
  for (std::uint32_t i = 0; i + 1 < length; ++i) {
    const char c = conversionText[i];
    // Length modifiers are dropped: numbers are formatted as 64-bit values.
    if (c == 'l' || c == 'h') continue;
    // A star is refused here too, since it would make printf read a width argument that is not
    // passed.
    if (!(IsDigit(c) || c == '-' || c == '+' || c == ' ' || c == '#' || c == '.')) return false;
    printfFormat[put++] = c;
  }
  const char conversion = conversionText[length - 1];
  char piece[256];
  if (conversion == 's') {
    printfFormat[put++] = 's';
    printfFormat[put] = '\0';
    FormatBuilt(piece, sizeof piece, printfFormat, insert.text != nullptr ? insert.text : "");
  } else if (conversion == 'd' || conversion == 'i' || conversion == 'u' || conversion == 'x' ||
             conversion == 'X') {
    // The ll matches the long long argument, so "02d" becomes "%02lld".
    printfFormat[put++] = 'l';
    printfFormat[put++] = 'l';
    printfFormat[put++] = conversion;
    printfFormat[put] = '\0';
    FormatBuilt(piece, sizeof piece, printfFormat, static_cast<long long>(insert.number));
  } else {
    return false;
  }
  output->Put(piece);
  return true;
}

}  // namespace

void FormatInserts(char* out, std::uint32_t size, const char* format, const Insert* inserts, int count) {
  if (out == nullptr || size == 0) return;
  Output output{out, size, 0};
  out[0] = '\0';
  const char* p = format != nullptr ? format : "";
  while (*p != '\0') {
    if (*p != '%') {
      output.Put(p, 1);
      ++p;
      continue;
    }
    const char* start = p++;
    if (*p == '\0') {
      output.Put(start, 1);
      break;
    }
    // Every append leaves out terminated, so returning here is enough.
    if (*p == '0') return;
    if (*p == 'n') {
      output.Put("\r\n");
      ++p;
      continue;
    }
    if (!IsDigit(*p)) {
      output.Put(p, 1);
      ++p;
      continue;
    }
    int number = *p++ - '0';
    // At most two digits belong to the number, so "%123" is insert 12 followed by a literal 3.
    if (IsDigit(*p)) number = number * 10 + (*p++ - '0');
    const char* conversionText = nullptr;
    std::uint32_t conversionLength = 0;
    if (*p == '!') {
      const char* end = std::strchr(p + 1, '!');
      // Without a closing mark the "!" is ordinary text: "%1!d" gives insert 1 followed by "!d".
      if (end != nullptr) {
        conversionText = p + 1;
        conversionLength = static_cast<std::uint32_t>(end - conversionText);
        p = end + 1;
      }
    }
    const bool known = number >= 1 && number <= count;
    bool written = false;
    if (known && conversionText == nullptr) {
      output.Put(inserts[number - 1].text != nullptr ? inserts[number - 1].text : "");
      written = true;
    } else if (known) {
      written = Convert(conversionText, conversionLength, inserts[number - 1], &output);
    }
    // start still points at the percent sign, so an unknown number or a refused conversion is
    // copied whole; with three inserts, "%7!d!" stays "%7!d!".
    if (!written) output.Put(start, static_cast<std::uint32_t>(p - start));
  }
}

}  // namespace lbx
