// Windows attribute bits from a Linux file status. Private to platform/posix.
//
// Linux stores neither "hidden" nor "system". A name that starts with "." is the
// Linux convention for a hidden file, so such names report kAttributeHidden;
// "system" is never reported. "read-only" is the absence of the owner's write
// permission; folders never report it, because on Linux a folder without write
// permission refuses new files, which a read-only Windows folder does not.
#pragma once

#include <sys/stat.h>

#include <cstdint>

namespace lbx::platform::posix {

// lastElement is the name's last path element (native form), for "hidden".
std::uint32_t AttributesFromStatus(const struct stat& status, const char* lastElement);

// The last element of a native path: after the last "/", trailing slashes ignored
// (so "/a/b/" gives "b/"; only its first character matters for "hidden").
const char* LastElement(const char* nativePath);

}  // namespace lbx::platform::posix
