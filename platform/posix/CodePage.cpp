// Code-page tables and UTF-8 coding for the Linux layer.
#include "platform/posix/CodePage.h"

namespace lbx::platform::posix {
namespace {

// Windows-1252 0x80-0x9F; the rest of the upper half is Latin-1 (U+00A0-U+00FF).
constexpr std::uint16_t kAnsiHigh[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// CP437 0x80-0xFF as Unicode.
constexpr std::uint16_t kOemHigh[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 0x80
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 0x90
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // 0xA0
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // 0xB0
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // 0xC0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // 0xD0
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // 0xE0
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // 0xF0
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

// Characters from U+0080 to U+009F skip the direct range and are searched in kAnsiHigh: U+0081
// sits at index 1 and gives 0x81, while U+0080 is not in the table and gives '?'. U+20AC at index
// 0 gives 0x80. It is constexpr so that BuildOemTable can run at compile time.
constexpr unsigned char UnicodeToAnsiConstant(std::uint32_t character) {
  if (character < 0x80 || (character >= 0xA0 && character <= 0xFF)) {
    return static_cast<unsigned char>(character);
  }
  for (unsigned i = 0; i < 32; ++i) {
    if (kAnsiHigh[i] == character) return static_cast<unsigned char>(0x80 + i);
  }
  return '?';
}

// Wraps the array because a function cannot return a plain array.
struct OemTable {
  unsigned char ansi[128];
};

// Joins both tables through Unicode: CP437 0x9F is U+0192, which kAnsiHigh holds at index 3, so
// its entry becomes 0x83. A box-drawing byte such as 0xB3 (U+2502) becomes '?'.
constexpr OemTable BuildOemTable() {
  OemTable table{};
  for (unsigned i = 0; i < 128; ++i) table.ansi[i] = UnicodeToAnsiConstant(kOemHigh[i]);
  return table;
}

constexpr OemTable kOemToAnsi = BuildOemTable();

}  // namespace

// Only 0x80 to 0x9F needs the table; the other bytes equal their Unicode values.
std::uint32_t AnsiToUnicode(unsigned char byte) {
  if (byte >= 0x80 && byte < 0xA0) return kAnsiHigh[byte - 0x80];
  return byte;
}

unsigned char UnicodeToAnsi(std::uint32_t character) { return UnicodeToAnsiConstant(character); }

unsigned char OemByteToAnsi(unsigned char byte) {
  return byte < 0x80 ? byte : kOemToAnsi.ansi[byte - 0x80];
}

unsigned char AnsiUpper(unsigned char byte) {
  if (byte >= 'a' && byte <= 'z') return static_cast<unsigned char>(byte - 0x20);
  // 0xF7 would turn into the multiplication sign 0xD7. 0xFF is left to the switch, because
  // subtracting 0x20 would give 0xDF, which is ß.
  if (byte >= 0xE0 && byte <= 0xFE && byte != 0xF7) return static_cast<unsigned char>(byte - 0x20);
  switch (byte) {
    case 0x9A: return 0x8A;  // š
    case 0x9C: return 0x8C;  // œ
    case 0x9E: return 0x8E;  // ž
    case 0xFF: return 0x9F;  // ÿ
    default: return byte;
  }
}

// The lead byte holds the top bits and each later byte six more: U+20AC becomes E2 82 AC.
// Surrogates and values past U+10FFFF are not checked here, so the caller must not pass them.
std::size_t EncodeUtf8(std::uint32_t character, char* out) {
  if (character < 0x80) {
    out[0] = static_cast<char>(character);
    return 1;
  }
  if (character < 0x800) {
    out[0] = static_cast<char>(0xC0 | (character >> 6));
    out[1] = static_cast<char>(0x80 | (character & 0x3F));
    return 2;
  }
  if (character < 0x10000) {
    out[0] = static_cast<char>(0xE0 | (character >> 12));
    out[1] = static_cast<char>(0x80 | ((character >> 6) & 0x3F));
    out[2] = static_cast<char>(0x80 | (character & 0x3F));
    return 3;
  }
  out[0] = static_cast<char>(0xF0 | (character >> 18));
  out[1] = static_cast<char>(0x80 | ((character >> 12) & 0x3F));
  out[2] = static_cast<char>(0x80 | ((character >> 6) & 0x3F));
  out[3] = static_cast<char>(0x80 | (character & 0x3F));
  return 4;
}

// Needs available to be at least 1, because the lead byte is read before any check. Errors use up
// one byte only, so decoding resumes at the very next byte: E2 82 41 yields two malformed results
// and then 'A'.
std::size_t DecodeUtf8(const char* text, std::size_t available, std::uint32_t* character) {
  constexpr std::uint32_t kMalformed = 0xFFFFFFFFu;
  const auto lead = static_cast<unsigned char>(text[0]);
  if (lead < 0x80) {
    *character = lead;
    return 1;
  }
  std::size_t length = 0;
  std::uint32_t value = 0;
  // The smallest value that needs this length; C0 80 decodes to 0, below 0x80, and is rejected as
  // overlong.
  std::uint32_t minimum = 0;
  if ((lead & 0xE0) == 0xC0) {
    length = 2;
    value = lead & 0x1Fu;
    minimum = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3;
    value = lead & 0x0Fu;
    minimum = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4;
    value = lead & 0x07u;
    minimum = 0x10000;
  } else {
    *character = kMalformed;
    return 1;
  }
  // Must come before the loop, which would otherwise read past the end of a sequence cut short.
  if (length > available) {
    *character = kMalformed;
    return 1;
  }
  // For E2 82 AC, value grows from 0x2 to 0x82 and then to 0x20AC.
  for (std::size_t i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(text[i]);
    if ((next & 0xC0) != 0x80) {
      *character = kMalformed;
      return 1;
    }
    value = (value << 6) | (next & 0x3Fu);
  }
  // Overlong forms, UTF-16 surrogates and values past U+10FFFF are not characters.
  if (value < minimum || (value >= 0xD800 && value <= 0xDFFF) || value > 0x10FFFF) {
    *character = kMalformed;
    return 1;
  }
  *character = value;
  return length;
}

std::size_t AnsiToUtf8(const char* ansi, char* out, std::size_t size, bool* complete) {
  std::size_t length = 0;
  for (; *ansi != '\0'; ++ansi) {
    char encoded[4];
    const std::size_t count = EncodeUtf8(AnsiToUnicode(static_cast<unsigned char>(*ansi)), encoded);
    // The extra 1 keeps room for the terminator. The euro sign takes three bytes, so it fits a
    // size of 4, while a size of 3 gives an empty text and complete set to false.
    if (length + count + 1 > size) {
      out[length] = '\0';
      if (complete != nullptr) *complete = false;
      return length;
    }
    for (std::size_t i = 0; i < count; ++i) out[length + i] = encoded[i];
    length += count;
  }
  out[length] = '\0';
  if (complete != nullptr) *complete = true;
  return length;
}

std::size_t Utf8ToAnsi(const char* utf8, char* out, std::size_t size) {
  std::size_t available = 0;
  while (utf8[available] != '\0') ++available;
  std::size_t length = 0;
  std::size_t at = 0;
  while (at < available) {
    std::uint32_t character = 0;
    at += DecodeUtf8(utf8 + at, available - at, &character);
    // Storing stops when only the terminator's place is left, but counting goes on, so a result of
    // size or more tells the caller that the text was cut.
    if (length + 1 < size) out[length] = static_cast<char>(UnicodeToAnsi(character));
    ++length;
  }
  // With size 4 and five characters, three are stored, the terminator goes to index 3 and 5 is
  // returned.
  out[length + 1 < size ? length : size - 1] = '\0';
  return length;
}

}  // namespace lbx::platform::posix
