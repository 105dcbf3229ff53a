// Symbolic links on Linux: lstat looks at the name itself and never follows it,
// so a dangling link is reported as a link too.
#include <sys/stat.h>

#include "platform/FileSystem.h"
#include "platform/posix/NativePath.h"

namespace lbx::platform {

bool IsSymbolicLink(const char* name) {
  if (name == nullptr) return false;
  posix::NativePath path(name);
  if (!path.ok) return false;
  struct stat status;
  if (::lstat(path.c_str(), &status) != 0) return false;
  return S_ISLNK(status.st_mode);
}

}  // namespace lbx::platform
