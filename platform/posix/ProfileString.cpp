// GetProfileString on Linux: lbx's own reader of profile (INI) files with the
// rules of GetPrivateProfileStringA as Windows and Wine apply them:
// - lines end with LF, CR LF or a lone CR; a file may start with a UTF-8 byte
//   order mark, and is then read as UTF-8 and converted to ANSI;
// - "[name]" starts a section (spaces around the line and the name do not count,
//   text after "]" is ignored); only the first section of a name is searched;
// - "key=value" lines: spaces and tabs around key and value are dropped, only the
//   first "=" splits, one enclosing pair of '"' or '\'' is removed from the value;
//   the first line of a key wins; a line without "=" has no value;
// - a line whose first visible character is ";" is a comment, never a key;
// - names match without regard to case (Windows-1252 letters), and the requested
//   names count without surrounding spaces;
// - a missing file, section or key gives the default text, from which trailing
//   spaces and one enclosing pair of quotation marks are removed; a null default
//   is empty;
// - the result is cut to size - 1 characters and terminated; the return value is
//   its length.
// A relative file name is taken from the current folder (Windows would look in the
// Windows folder); lbx always passes full paths. Section and key must be given:
// the Windows forms that list all sections or keys are not provided.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <new>

#include "platform/System.h"
#include "platform/posix/CodePage.h"
#include "platform/posix/NativePath.h"

namespace lbx::platform {
namespace {

struct Span {
  const char* begin;
  const char* end;
  std::size_t size() const { return static_cast<std::size_t>(end - begin); }
};

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

Span Trim(Span text) {
  while (text.begin < text.end && IsBlank(*text.begin)) ++text.begin;
  while (text.end > text.begin && IsBlank(text.end[-1])) --text.end;
  return text;
}

Span Unquote(Span text) {
  if (text.size() >= 2 && (*text.begin == '"' || *text.begin == '\'') &&
      text.end[-1] == *text.begin) {
    return Span{text.begin + 1, text.end - 1};
  }
  return text;
}

bool SameName(Span a, Span b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (posix::AnsiUpper(static_cast<unsigned char>(a.begin[i])) !=
        posix::AnsiUpper(static_cast<unsigned char>(b.begin[i]))) {
      return false;
    }
  }
  return true;
}

Span FromText(const char* text) { return Span{text, text + std::strlen(text)}; }

std::uint32_t CopyResult(Span value, char* buffer, std::uint32_t size) {
  std::size_t length = value.size();
  if (length > size - 1) length = size - 1;
  std::memmove(buffer, value.begin, length);
  buffer[length] = '\0';
  return static_cast<std::uint32_t>(length);
}

std::uint32_t CopyDefault(const char* defaultText, char* buffer, std::uint32_t size) {
  Span value = FromText(defaultText != nullptr ? defaultText : "");
  while (value.end > value.begin && value.end[-1] == ' ') --value.end;
  return CopyResult(Unquote(value), buffer, size);
}

// Reads the whole file; null when it cannot be read. A file with a UTF-8 byte
// order mark comes back converted to ANSI.
std::unique_ptr<char[]> ReadProfile(const char* fileName, std::size_t* length) {
  posix::NativePath path(fileName);
  if (!path.ok) return nullptr;
  const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (descriptor < 0) return nullptr;
  struct stat status;
  if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
    ::close(descriptor);
    return nullptr;
  }
  const auto size = static_cast<std::size_t>(status.st_size);
  std::unique_ptr<char[]> text(new (std::nothrow) char[size + 1]);
  std::size_t used = 0;
  while (text != nullptr && used < size) {
    const ssize_t got = ::read(descriptor, text.get() + used, size - used);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    used += static_cast<std::size_t>(got);
  }
  ::close(descriptor);
  if (text == nullptr) return nullptr;
  text[used] = '\0';
  if (used >= 3 && std::memcmp(text.get(), "\xEF\xBB\xBF", 3) == 0) {
    std::unique_ptr<char[]> ansi(new (std::nothrow) char[used]);
    if (ansi == nullptr) return nullptr;
    used = posix::Utf8ToAnsi(text.get() + 3, ansi.get(), used);
    *length = used;
    return ansi;
  }
  *length = used;
  return text;
}

}  // namespace

std::uint32_t GetProfileString(const char* section, const char* key, const char* defaultText,
                               char* buffer, std::uint32_t size, const char* fileName) {
  if (size == 0 || buffer == nullptr) return 0;
  if (section == nullptr || key == nullptr) {
    buffer[0] = '\0';
    return 0;
  }
  std::size_t length = 0;
  const std::unique_ptr<char[]> text = ReadProfile(fileName, &length);
  if (text == nullptr) return CopyDefault(defaultText, buffer, size);

  const Span wantedSection = Trim(FromText(section));
  const Span wantedKey = Trim(FromText(key));
  bool inSection = false;
  bool sectionSeen = false;
  const char* at = text.get();
  const char* const end = at + length;
  while (at < end) {
    const char* lineEnd = at;
    while (lineEnd < end && *lineEnd != '\n' && *lineEnd != '\r') ++lineEnd;
    const Span line = Trim(Span{at, lineEnd});
    at = lineEnd < end && *lineEnd == '\r' && lineEnd + 1 < end && lineEnd[1] == '\n'
             ? lineEnd + 2
             : lineEnd + 1;
    if (line.size() == 0 || *line.begin == ';') continue;
    if (*line.begin == '[') {
      const char* close = static_cast<const char*>(std::memchr(line.begin, ']', line.size()));
      if (close != nullptr) {
        // Only the first section of the wanted name counts.
        if (inSection) break;
        inSection = !sectionSeen && SameName(Trim(Span{line.begin + 1, close}), wantedSection);
        sectionSeen = sectionSeen || inSection;
        continue;
      }
    }
    if (!inSection) continue;
    const char* equals = static_cast<const char*>(std::memchr(line.begin, '=', line.size()));
    if (equals == nullptr) continue;
    if (SameName(Trim(Span{line.begin, equals}), wantedKey)) {
      return CopyResult(Unquote(Trim(Span{equals + 1, line.end})), buffer, size);
    }
  }
  return CopyDefault(defaultText, buffer, size);
}

}  // namespace lbx::platform
