/*
 * Derives attribute bits from the file mode and from the name's first character; LastElement
 * supplies the name that AttributesFromStatus expects.
 */
#include "platform/posix/FileAttributes.h"

#include <cstring>

#include "platform/FileSystem.h"

namespace lbx::platform::posix {

std::uint32_t AttributesFromStatus(const struct stat& status, const char* lastElement) {
  std::uint32_t attributes = 0;
  if (S_ISDIR(status.st_mode)) {
    attributes = kAttributeDirectory;
  } else {
    attributes = kAttributeArchive;
    if ((status.st_mode & S_IWUSR) == 0) attributes |= kAttributeReadOnly;
  }
  // LastElement keeps trailing slashes, so "./" and "../" are matched by prefix; otherwise these
  // folder references would count as hidden.
  const bool dotEntry = std::strcmp(lastElement, ".") == 0 || std::strcmp(lastElement, "..") == 0 ||
                        std::strncmp(lastElement, "./", 2) == 0 ||
                        std::strncmp(lastElement, "../", 3) == 0;
  if (lastElement[0] == '.' && !dotEntry) attributes |= kAttributeHidden;
  return attributes;
}

const char* LastElement(const char* nativePath) {
  const char* end = nativePath + std::strlen(nativePath);
  while (end > nativePath && end[-1] == '/') --end;
  // For "/" alone both loops stop at the start, and the slash itself is returned.
  const char* start = end;
  while (start > nativePath && start[-1] != '/') --start;
  return start;
}

}  // namespace lbx::platform::posix
