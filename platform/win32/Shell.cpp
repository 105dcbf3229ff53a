// Special folders through the shell's item lists, and registry values, on Windows.
#include "platform/Shell.h"

#include "platform/win32/Win32Api.h"

#include <shlobj.h>

namespace lbx::platform {

namespace {

// SHGetPathFromIDListA writes up to MAX_PATH bytes; the caller's buffer may differ.
constexpr std::uint32_t kShellPathSize = 272;

void CopyTerminated(char* destination, std::uint32_t size, const char* source) {
  if (size == 0) return;
  std::uint32_t i = 0;
  for (; i + 1 < size && source[i] != '\0'; ++i) destination[i] = source[i];
  destination[i] = '\0';
}

HKEY RootKey(RegistryRoot root) {
  return root == RegistryRoot::LocalMachine ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
}

}  // namespace

ShellFolderResult GetShellFolderPath(WindowHandle owner, int csidl, char* path, std::uint32_t size) {
  if (size != 0) path[0] = '\0';
  IMalloc* allocator = nullptr;
  if (FAILED(SHGetMalloc(&allocator)) || allocator == nullptr) return ShellFolderResult::NoAllocator;

  char found[kShellPathSize] = {};
  bool haveFolder = false;
  LPITEMIDLIST items = nullptr;
  if (SUCCEEDED(SHGetSpecialFolderLocation(static_cast<HWND>(owner), csidl, &items)) && items != nullptr) {
    haveFolder = SHGetPathFromIDListA(items, found) != FALSE;
    allocator->Free(items);
  }
  allocator->Release();

  if (!haveFolder) return ShellFolderResult::NotFound;
  CopyTerminated(path, size, found);
  return ShellFolderResult::Found;
}

bool ReadRegistryValue(RegistryRoot root, const char* subKey, const char* valueName, char* buffer,
                       std::uint32_t size) {
  if (buffer == nullptr || size == 0) return false;
  buffer[0] = '\0';
  HKEY key = nullptr;
  if (RegOpenKeyExA(RootKey(root), subKey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return false;

  bool read = false;
  DWORD needed = 0;
  if (RegQueryValueExA(key, valueName, nullptr, nullptr, nullptr, &needed) == ERROR_SUCCESS && needed <= size) {
    DWORD got = size;
    if (RegQueryValueExA(key, valueName, nullptr, nullptr, reinterpret_cast<BYTE*>(buffer), &got) ==
            ERROR_SUCCESS &&
        got <= size) {
      // Registry texts need not carry their terminator: add one, and refuse a
      // value that fills the whole buffer without one.
      if (got < size) {
        buffer[got] = '\0';
        read = true;
      } else {
        read = buffer[size - 1] == '\0';
      }
    }
  }
  RegCloseKey(key);
  if (!read) buffer[0] = '\0';
  return read;
}

}  // namespace lbx::platform
