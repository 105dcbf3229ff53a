// Links on Windows are reparse points. GetFileAttributesA reports the name's own
// attributes without following it; the search record then carries the reparse
// tag, and only tags that stand for another name (symbolic links, junctions,
// mount points: the "name surrogate" bit) count as links. Other reparse points,
// such as placeholders of cloud-synchronised folders, are ordinary files here.
#include "platform/FileSystem.h"
#include "platform/win32/Win32Api.h"

namespace lbx::platform {

namespace {
constexpr DWORD kNameSurrogateBit = 0x20000000u;
}

bool IsSymbolicLink(const char* name) {
  if (name == nullptr) return false;
  DWORD attributes = ::GetFileAttributesA(name);
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) return false;
  WIN32_FIND_DATAA data;
  HANDLE search = ::FindFirstFileA(name, &data);
  // A reparse point whose tag cannot be read is taken for a link: refusing a
  // write is the safe side.
  if (search == INVALID_HANDLE_VALUE) return true;
  ::FindClose(search);
  if ((data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) return true;
  // No tag at all (Wine reports none for the Unix links it shows as reparse
  // points) is taken for a link as well.
  const DWORD tag = data.dwReserved0;
  return tag == 0 || (tag & kNameSurrogateBit) != 0;
}

}  // namespace lbx::platform
