// The entry of the Windows programs (the stub and lbx.exe), ahead of the C
// run-time's own: it limits the DLL search to the system folder and loads the
// system libraries the programs call, before any other code of the program runs.
//
// A program started from a downloads folder finds there whatever else landed
// in it. The loader resolves static imports, and the imports of those, looking
// in the program's folder first, before the program has run a single
// instruction; a version.dll or uxtheme.dll planted beside a package would run
// inside it. So the programs import statically only kernel32 and the C run-time
// (msvcrt), both known DLLs that Windows maps from the system folder alone.
// Every other library is loaded here, from the system folder and after the
// search has been limited to it, and its functions are looked up into the
// slots that calls through an import go by (__imp_<name>). The link finds
// these slots defined here and takes nothing of those libraries' import
// libraries; a call to a function missing from the lists below would bring
// its import back, which the stub_imports test reports.
#include "platform/win32/Win32Api.h"

// The functions called outside kernel32, by library. MessageBoxA comes first:
// it reports a library that fails to load.
#define LBX_USER32(X)                                                                                         \
  X(MessageBoxA)                                                                                              \
  X(BeginPaint) X(CallWindowProcA) X(CharNextA) X(CharPrevA) X(CharUpperA) X(CheckDlgButton) X(DestroyIcon) \
  X(DialogBoxParamA) X(DispatchMessageA) X(DrawEdge) X(DrawTextA) X(EnableWindow) X(EndDialog) X(EndPaint)   \
  X(FillRect) X(GetClientRect) X(GetDesktopWindow) X(GetDlgItem) X(GetDlgItemTextA) X(GetPropA)             \
  X(GetSysColor) X(GetSystemMetrics) X(GetWindowLongPtrA) X(GetWindowRect) X(InvalidateRect)                \
  X(IsDlgButtonChecked) X(LoadIconA) X(OemToCharBuffA) X(PeekMessageA) X(PostMessageA) X(RemovePropA)       \
  X(SendDlgItemMessageA) X(SendMessageA) X(SetDlgItemTextA) X(SetPropA) X(SetWindowLongPtrA)                \
  X(SetWindowPos) X(SetWindowTextA) X(ShowWindow) X(TranslateMessage) X(UpdateWindow)
#define LBX_GDI32(X)                                                                                       \
  X(BitBlt) X(CreateCompatibleBitmap) X(CreateCompatibleDC) X(CreateRectRgn) X(CreateSolidBrush) X(DeleteDC) \
  X(DeleteObject) X(GetStockObject) X(SelectClipRgn) X(SelectObject) X(SetBkMode) X(SetTextColor)
#define LBX_SHELL32(X)                                                                                \
  X(SHBrowseForFolderA) X(SHGetFileInfoA) X(SHGetMalloc) X(SHGetPathFromIDListA) X(SHGetSpecialFolderLocation) \
  X(ShellExecuteA)
#define LBX_ADVAPI32(X) X(RegCloseKey) X(RegOpenKeyExA) X(RegQueryValueExA)
#define LBX_OLE32(X) X(OleInitialize) X(OleUninitialize)

#define LBX_ALL_FUNCTIONS(X) LBX_USER32(X) LBX_GDI32(X) LBX_SHELL32(X) LBX_ADVAPI32(X) LBX_OLE32(X)

// One 8-byte slot per function, in the order of the lists, in zero-filled
// data: __imp_MessageBoxA is lbxSystemSlots[0].
#define LBX_SLOT(name) ".globl __imp_" #name "\n__imp_" #name ":\n\t.space 8\n"
asm(".section .bss,\"bw\"\n\t.p2align 3\nlbxSystemSlots:\n" LBX_ALL_FUNCTIONS(LBX_SLOT) "\t.text\n");

extern "C" void* lbxSystemSlots[];

namespace {

// The name after the one at name in a list of names, each with its terminator.
const char* NextName(const char* name) {
  while (*name != '\0') ++name;
  return name + 1;
}

// Each library's file name, then its functions' names, then an empty name;
// an empty library name ends the table. msimg32 is loaded ahead of its user:
// the theme library takes it through a delay import when it first paints a
// themed control, and Wine resolves such imports with the program's folder
// first whatever the search was limited to; once loaded it is found by name.
#define LBX_NAME(name) #name "\0"
constexpr char kLibraries[] = "user32.dll\0" LBX_USER32(LBX_NAME) "\0"
                              "gdi32.dll\0" LBX_GDI32(LBX_NAME) "\0"
                              "shell32.dll\0" LBX_SHELL32(LBX_NAME) "\0"
                              "advapi32.dll\0" LBX_ADVAPI32(LBX_NAME) "\0"
                              "ole32.dll\0" LBX_OLE32(LBX_NAME) "\0"
                              "msimg32.dll\0\0";

// A kernel32 function that older versions of Windows lack, or null.
template <typename Function>
Function KernelFunction(HMODULE kernel, const char* name) {
  return reinterpret_cast<Function>(reinterpret_cast<void*>(::GetProcAddress(kernel, name)));
}

// What the loader itself ends a process with when an import is missing.
constexpr UINT kLibraryMissing = 0xC0000135;
constexpr UINT kFunctionMissing = 0xC0000139;

// Ends the process for a library or function that could not be loaded, with
// the built-in start-up message when MessageBoxA is there to show it.
[[noreturn]] void FailToLoad(const char* name, bool messageBox, UINT exitCode) {
  if (messageBox) {
    char text[160] = "Kann Systembibliothek nicht laden:\n\nCould not load from the system folder:\n";
    char* end = text;
    while (*end != '\0') ++end;
    while (*name != '\0' && end < text + sizeof text - 1) *end++ = *name++;
    *end = '\0';
    ::MessageBoxA(nullptr, text, "Error", MB_OK | MB_ICONEXCLAMATION);
  }
  ::ExitProcess(exitCode);
}

void LoadSystemLibraries() {
  // The search limited to the system folder, for the loads below and for every
  // later one, also those the system libraries make; where that call is
  // missing (Windows 7 without its update), the current folder at least leaves
  // the search, and the libraries below come by their full path, their own
  // imports from their folder.
  HMODULE kernel = ::GetModuleHandleA("kernel32.dll");
  DWORD flags = LOAD_WITH_ALTERED_SEARCH_PATH;
  const auto setDefault = KernelFunction<BOOL(WINAPI*)(DWORD)>(kernel, "SetDefaultDllDirectories");
  if (setDefault != nullptr && setDefault(LOAD_LIBRARY_SEARCH_SYSTEM32) != FALSE) {
    flags = LOAD_LIBRARY_SEARCH_SYSTEM32;
  } else {
    const auto setDirectory = KernelFunction<BOOL(WINAPI*)(LPCWSTR)>(kernel, "SetDllDirectoryW");
    if (setDirectory != nullptr) setDirectory(L"");
  }

  wchar_t path[MAX_PATH + 16];
  const UINT folder = ::GetSystemDirectoryW(path, MAX_PATH);
  if (folder == 0 || folder >= MAX_PATH) FailToLoad("", false, kLibraryMissing);
  path[folder] = L'\\';

  void** slot = lbxSystemSlots;
  const char* name = kLibraries;
  while (*name != '\0') {
    wchar_t* out = path + folder + 1;
    for (const char* c = name; *c != '\0'; ++c) *out++ = static_cast<unsigned char>(*c);
    *out = L'\0';
    HMODULE module = ::LoadLibraryExW(path, nullptr, flags);
    const char* function = NextName(name);
    // A library loaded only ahead of its users may be missing.
    if (module == nullptr && *function != '\0') FailToLoad(name, slot != lbxSystemSlots, kLibraryMissing);
    for (; *function != '\0'; function = NextName(function), ++slot) {
      *slot = reinterpret_cast<void*>(::GetProcAddress(module, function));
      if (*slot == nullptr) FailToLoad(function, slot != lbxSystemSlots, kFunctionMissing);
    }
    name = function + 1;
  }
}

}  // namespace

// The C run-time's entries, which the programs' entries hand over to.
extern "C" int WinMainCRTStartup();
extern "C" int mainCRTStartup();

extern "C" int LbxWindowsEntry() {
  LoadSystemLibraries();
  return WinMainCRTStartup();
}

extern "C" int LbxConsoleEntry() {
  LoadSystemLibraries();
  return mainCRTStartup();
}
