// Process-wide services on Windows: kernel32 calls. GetLongPathNameA is looked up
// at run time because the oldest systems the stub starts on do not export it.
#include "platform/System.h"

#include "platform/win32/Win32Api.h"

namespace lbx::platform {

std::uint32_t GetModuleFileName(char* buffer, std::uint32_t size) {
  return ::GetModuleFileNameA(nullptr, buffer, size);
}

std::uint32_t GetTempPath(std::uint32_t size, char* buffer) {
  return ::GetTempPathA(size, buffer);
}

const char* CommandLine() { return ::GetCommandLineA(); }

std::uint32_t GetCurrentDirectory(std::uint32_t size, char* buffer) {
  return ::GetCurrentDirectoryA(size, buffer);
}

bool SetCurrentDirectory(const char* path) { return ::SetCurrentDirectoryA(path) != 0; }

std::uint32_t GetWindowsDirectory(char* buffer, std::uint32_t size) {
  return ::GetWindowsDirectoryA(buffer, size);
}

std::uint32_t GetSystemDirectory(char* buffer, std::uint32_t size) {
  return ::GetSystemDirectoryA(buffer, size);
}

std::uint32_t GetLongPathName(const char* path, char* buffer, std::uint32_t size) {
  using GetLongPathNameFunction = DWORD(WINAPI*)(LPCSTR, LPSTR, DWORD);
  HMODULE kernel = ::GetModuleHandleA("kernel32.dll");
  if (kernel == nullptr) return 0;
  // FARPROC is a generic function pointer; the detour through void (*)() is the
  // documented way to convert it without a function-type warning.
  const auto generic = reinterpret_cast<void (*)()>(::GetProcAddress(kernel, "GetLongPathNameA"));
  if (generic == nullptr) return 0;
  const auto function = reinterpret_cast<GetLongPathNameFunction>(generic);
  return function(path, buffer, size);
}

std::uint32_t GetProfileString(const char* section, const char* key, const char* defaultText,
                               char* buffer, std::uint32_t size, const char* fileName) {
  return ::GetPrivateProfileStringA(section, key, defaultText, buffer, size, fileName);
}

}  // namespace lbx::platform
