// A library planted beside a program under the name of a system library: when
// any process loads it, it leaves the empty file <its own path>.loaded (such as
// version.dll.loaded) and does nothing else. It exports nothing; loading it is
// what a planted library's attack needs, and all the test looks for. The few
// kernel32 functions are declared here with plain types, so that no system
// header is needed.
extern "C" {
__declspec(dllimport) unsigned long __stdcall GetModuleFileNameW(void* module, wchar_t* path, unsigned long size);
__declspec(dllimport) void* __stdcall CreateFileW(const wchar_t* path, unsigned long access, unsigned long share,
                                                  void* security, unsigned long creation, unsigned long attributes,
                                                  void* templateFile);
__declspec(dllimport) int __stdcall CloseHandle(void* handle);
}

namespace {

constexpr unsigned long kProcessAttach = 1;
constexpr unsigned long kGenericWrite = 0x40000000;
constexpr unsigned long kCreateAlways = 2;
constexpr unsigned long kAttributeNormal = 0x80;
constexpr unsigned long kPathCapacity = 1024;
constexpr wchar_t kSuffix[] = L".loaded";

void LeaveMarker(void* module) {
  wchar_t path[kPathCapacity + sizeof kSuffix / sizeof kSuffix[0]];
  const unsigned long length = GetModuleFileNameW(module, path, kPathCapacity);
  if (length == 0 || length >= kPathCapacity) return;
  for (unsigned long i = 0; i < sizeof kSuffix / sizeof kSuffix[0]; ++i) path[length + i] = kSuffix[i];
  void* file = CreateFileW(path, kGenericWrite, 0, nullptr, kCreateAlways, kAttributeNormal, nullptr);
  if (file != reinterpret_cast<void*>(-1)) CloseHandle(file);
}

}  // namespace

extern "C" int __stdcall DllMain(void* module, unsigned long reason, void* /*reserved*/) {
  if (reason == kProcessAttach) LeaveMarker(module);
  return 1;
}
