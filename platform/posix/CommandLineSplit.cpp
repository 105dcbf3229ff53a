#include "platform/posix/CommandLineSplit.h"

namespace lbx::platform::posix {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

int SplitCommandLine(const char* text, char* storage, std::size_t storageSize, char** arguments,
                     int maxArguments) {
  std::size_t used = 0;
  int count = 0;
  // Appends one character of the current argument; false when storage is full
  // (one byte always stays free for the argument's terminator).
  auto put = [&](char c) {
    if (used + 1 >= storageSize) return false;
    storage[used++] = c;
    return true;
  };

  const char* p = text != nullptr ? text : "";
  for (;;) {
    while (IsBlank(*p)) ++p;
    if (*p == '\0') break;
    if (count == maxArguments || used >= storageSize) return -1;
    arguments[count++] = storage + used;

    bool quoted = false;
    while (*p != '\0' && (quoted || !IsBlank(*p))) {
      if (*p == '\\') {
        std::size_t backslashes = 0;
        while (*p == '\\') {
          ++backslashes;
          ++p;
        }
        if (*p != '"') {
          for (std::size_t i = 0; i < backslashes; ++i) {
            if (!put('\\')) return -1;
          }
          continue;
        }
        for (std::size_t i = 0; i < backslashes / 2; ++i) {
          if (!put('\\')) return -1;
        }
        if (backslashes % 2 == 1) {
          if (!put('"')) return -1;
          ++p;
          continue;
        }
        // An even run: the quotation mark that follows quotes as usual.
      }
      if (*p == '"') {
        if (quoted && p[1] == '"') {
          if (!put('"')) return -1;
          p += 2;
          quoted = false;
        } else {
          quoted = !quoted;
          ++p;
        }
        continue;
      }
      if (!put(*p)) return -1;
      ++p;
    }
    storage[used++] = '\0';
  }
  return count;
}

}  // namespace lbx::platform::posix
