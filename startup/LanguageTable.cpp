// Loading the language table: the description name, then the 74 texts of the
// "data" section, each copied into its own allocation and unescaped in place.
//
// The load is all or nothing. Any missing or empty text, a failed allocation, or a
// signature text (34) that would not take its four text arguments leaves the table
// empty, so no dialog ever formats a half-loaded or mismatched text.
#include "startup/LanguageTable.h"

#include <cstdlib>
#include <cstring>

#include "platform/System.h"

namespace lbx {

LanguageTable gLanguageTable;

namespace {

// Profile values are read into a buffer of this size, so a text keeps at most its
// first 2047 characters.
constexpr std::uint32_t kValueBufferSize = 2048;

// Text 34 is formatted with four text arguments (file, date, time, signer).
constexpr int kSignatureText = 34;
constexpr int kSignatureTextArguments = 4;

// Writes n in decimal without leading zeros; key is at least 4 bytes.
void DecimalKey(int n, char* key) {
  char digits[4];
  int count = 0;
  do {
    digits[count++] = static_cast<char>('0' + n % 10);
    n /= 10;
  } while (n != 0);
  for (int i = 0; i < count; ++i) {
    key[i] = digits[count - 1 - i];
  }
  key[count] = '\0';
}

// A profile value is one line, so line breaks and tabs are written as "\n" and
// "\t". Only a backslash directly before "n" or "t" is an escape; any other
// backslash, a lone one included, stays. The result is never longer than the text.
void UnescapeText(char* text) {
  char* out = text;
  const char* in = text;
  while (*in != '\0') {
    if (in[0] == '\\' && in[1] == 'n') {
      *out++ = '\r';
      *out++ = '\n';
      in += 2;
    } else if (in[0] == '\\' && in[1] == 't') {
      *out++ = '\t';
      in += 2;
    } else {
      *out++ = *in++;
    }
  }
  *out = '\0';
}

// Every "%" directly followed by "s". This is a plain character count, not a
// format parse: "%%s" counts once (its second "%" is followed by "s"), and other
// conversions are not seen at all.
int CountPercentS(const char* text) {
  int count = 0;
  for (const char* p = text; *p != '\0'; ++p) {
    if (p[0] == '%' && p[1] == 's') {
      ++count;
    }
  }
  return count;
}

}  // namespace

void FreeLanguageTable() {
  for (char*& text : gLanguageTable.texts) {
    std::free(text);
    text = nullptr;
  }
}

const char* LanguageText(int n) {
  if (n < 0 || n >= kLanguageTextCount || gLanguageTable.texts[n] == nullptr) {
    return "";
  }
  return gLanguageTable.texts[n];
}

int LoadLanguageTable(const char* iniPath) {
  FreeLanguageTable();

  char value[kValueBufferSize];
  platform::GetProfileString("description", "0", "", value, kValueBufferSize, iniPath);
  if (value[0] == '\0') {
    return 0;
  }

  for (int n = 0; n < kLanguageTextCount; ++n) {
    char key[4];
    DecimalKey(n, key);
    value[0] = '\0';
    platform::GetProfileString("data", key, "", value, kValueBufferSize, iniPath);
    const std::size_t length = std::strlen(value);
    if (length == 0) {
      FreeLanguageTable();
      return 0;
    }
    char* text = static_cast<char*>(std::malloc(length + 1));
    if (text == nullptr) {
      FreeLanguageTable();
      return 0;
    }
    std::memcpy(text, value, length + 1);
    UnescapeText(text);
    gLanguageTable.texts[n] = text;
  }

  if (CountPercentS(gLanguageTable.texts[kSignatureText]) != kSignatureTextArguments) {
    FreeLanguageTable();
    return 0;
  }
  return 1;
}

}  // namespace lbx
