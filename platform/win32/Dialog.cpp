// Dialogs, controls, placement, subclassing, icons and the folder browser on
// Windows: user32, shell32 and ole32.
//
// The user interface writes its procedures with the layer's own types, so the
// system calls small trampolines here, which find the procedure again: a
// dialog keeps it in its DWLP_USER slot (set from WM_INITDIALOG's parameter),
// a subclassed window in a window property.
#include "platform/Dialog.h"

#include "platform/win32/Win32Api.h"

#include <shlobj.h>
#include <shellapi.h>

// The layer's own functions share these names with windows.h macros.
#undef DialogBox
#undef LoadIcon
#undef PostMessage
#undef SendMessage
#undef SetWindowText

namespace lbx::platform {

namespace {

// The property under which a subclassed window keeps its new procedure.
constexpr const char* kProcedureProperty = "lbx.procedure";

// Together with its inverse below, this carries a procedure through integer-sized slots: the
// dialog's creation parameter, DWLP_USER and the window property.
MessageProcedure ProcedureFromInteger(std::uintptr_t value) { return reinterpret_cast<MessageProcedure>(value); }

std::uintptr_t IntegerFromProcedure(MessageProcedure procedure) { return reinterpret_cast<std::uintptr_t>(procedure); }

// Runs for each message of a dialog opened by DialogBox and hands it to the procedure kept in that
// dialog's own slot, so several dialogs can be open without a shared variable.
INT_PTR CALLBACK DialogTrampoline(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    ::SetWindowLongPtrA(dialog, DWLP_USER, lParam);
    // The parameter was only the carrier of the procedure's address; the procedure itself sees 0.
    lParam = 0;
  }
  // Read after the store above, so that WM_INITDIALOG itself already reaches the procedure.
  const MessageProcedure procedure =
      ProcedureFromInteger(static_cast<std::uintptr_t>(::GetWindowLongPtrA(dialog, DWLP_USER)));
  // Messages before WM_INITDIALOG (WM_SETFONT) get the dialog manager's handling.
  if (procedure == nullptr) return FALSE;
  return procedure(dialog, message, wParam, lParam);
}

// Relies on the property being present for as long as the trampoline is installed; there is no
// fallback for a null procedure. SubclassWindow sets the property first for that reason. Messages
// the procedure does not handle go on through CallWindowProcedure.
LRESULT CALLBACK SubclassTrampoline(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  const MessageProcedure procedure =
      ProcedureFromInteger(reinterpret_cast<std::uintptr_t>(::GetPropA(window, kProcedureProperty)));
  const LRESULT result = procedure(window, message, wParam, lParam);
  // WM_NCDESTROY is the last message a window gets, so the property is dropped only after the
  // procedure has handled it. Windows expects properties to be removed before the window is gone.
  if (message == WM_NCDESTROY) ::RemovePropA(window, kProcedureProperty);
  return result;
}

// The fourth argument is the lParam of the BROWSEINFOA, here the caller's path buffer. The
// selection can be set only once the browser reports that it is initialised; TRUE says that the
// value is a path string and not an item list.
int CALLBACK BrowseCallback(HWND browser, UINT message, LPARAM /*parameter*/, LPARAM startFolder) {
  if (message == BFFM_INITIALIZED) ::SendMessageA(browser, BFFM_SETSELECTIONA, TRUE, startFolder);
  return 0;
}

HWND Window(WindowHandle window) { return static_cast<HWND>(window); }

}  // namespace

// Modal: returns only after EndDialog, with the result given there. The procedure travels as the
// creation parameter, which DialogTrampoline picks up at WM_INITDIALOG. If the dialog cannot be
// created, the result is -1, or 0 for an invalid owner.
std::intptr_t DialogBox(void* instance, int templateId, WindowHandle owner, MessageProcedure procedure) {
  return ::DialogBoxParamA(static_cast<HINSTANCE>(instance), MAKEINTRESOURCEA(templateId), Window(owner),
                           DialogTrampoline, static_cast<LPARAM>(IntegerFromProcedure(procedure)));
}

bool EndDialog(WindowHandle dialog, std::intptr_t result) { return ::EndDialog(Window(dialog), result) != 0; }

WindowHandle GetDialogItem(WindowHandle dialog, int id) { return ::GetDlgItem(Window(dialog), id); }

bool SetDialogItemText(WindowHandle dialog, int id, const char* text) {
  return ::SetDlgItemTextA(Window(dialog), id, text) != 0;
}

// Returns the number of characters copied, without the terminator. Longer text is cut: with a size
// of 10, a text of 20 characters gives 9. A missing control gives 0 and an empty string, thanks to
// the terminator written beforehand.
std::uint32_t GetDialogItemText(WindowHandle dialog, int id, char* text, std::uint32_t size) {
  if (size == 0) return 0;
  text[0] = '\0';
  const UINT length = ::GetDlgItemTextA(Window(dialog), id, text, static_cast<int>(size));
  text[length < size ? length : size - 1] = '\0';
  return length;
}

bool SetWindowText(WindowHandle window, const char* text) { return ::SetWindowTextA(Window(window), text) != 0; }

void CheckDialogButton(WindowHandle dialog, int id, bool checked) {
  ::CheckDlgButton(Window(dialog), id, checked ? BST_CHECKED : BST_UNCHECKED);
}

// Only the checked state counts; the indeterminate state of a three-state button gives false.
bool IsDialogButtonChecked(WindowHandle dialog, int id) {
  return ::IsDlgButtonChecked(Window(dialog), id) == BST_CHECKED;
}

void ShowWindow(WindowHandle window, bool show) { ::ShowWindow(Window(window), show ? SW_SHOW : SW_HIDE); }

void EnableWindow(WindowHandle window, bool enable) { ::EnableWindow(Window(window), enable ? TRUE : FALSE); }

// Only queues the message: true means it was posted, not that it was handled. Pointers in the
// parameters must therefore outlive this call, unlike with SendMessage, which waits for the window
// procedure and returns its result.
bool PostMessage(WindowHandle window, std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) {
  return ::PostMessageA(Window(window), message, wParam, lParam) != 0;
}

std::intptr_t SendMessage(WindowHandle window, std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) {
  return ::SendMessageA(Window(window), message, wParam, lParam);
}

std::intptr_t SendDialogItemMessage(WindowHandle dialog, int id, std::uint32_t message, std::uintptr_t wParam,
                                    std::intptr_t lParam) {
  return ::SendDlgItemMessageA(Window(dialog), id, message, wParam, lParam);
}

// Screen coordinates of the whole window, frame included. The caller's rectangle is left as it was
// on failure.
bool GetWindowRect(WindowHandle window, PixelRect* rect) {
  RECT r;
  if (!::GetWindowRect(Window(window), &r)) return false;
  *rect = PixelRect{r.left, r.top, r.right, r.bottom};
  return true;
}

// Relative to the client area itself, so left and top are 0 and right and bottom are its width and
// height.
bool GetClientRect(WindowHandle window, PixelRect* rect) {
  RECT r;
  if (!::GetClientRect(Window(window), &r)) return false;
  *rect = PixelRect{r.left, r.top, r.right, r.bottom};
  return true;
}

// Width of the primary monitor in pixels, not of the whole desktop when there are several.
std::int32_t GetScreenWidth() { return ::GetSystemMetrics(SM_CXSCREEN); }

std::int32_t GetScreenHeight() { return ::GetSystemMetrics(SM_CYSCREEN); }

bool MoveWindowTo(WindowHandle window, std::int32_t x, std::int32_t y) {
  // The flags make the null insert-after window and the zero width and height ignored; without
  // them the window would shrink to nothing and change its place in the stacking order.
  return ::SetWindowPos(Window(window), nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE) != 0;
}

// Returns the former window procedure, which the new one needs for CallWindowProcedure, or null on
// failure. The property goes in before the switch, because messages can reach SubclassTrampoline
// as soon as it is installed.
void* SubclassWindow(WindowHandle window, MessageProcedure procedure) {
  if (!::SetPropA(Window(window), kProcedureProperty, reinterpret_cast<HANDLE>(IntegerFromProcedure(procedure)))) {
    return nullptr;
  }
  const LONG_PTR previous =
      ::SetWindowLongPtrA(Window(window), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(SubclassTrampoline));
  // The switch failed, so the window still runs its old procedure and the property would be left
  // over.
  if (previous == 0) ::RemovePropA(Window(window), kProcedureProperty);
  return reinterpret_cast<void*>(previous);
}

std::intptr_t CallWindowProcedure(void* previous, WindowHandle window, std::uint32_t message,
                                  std::uintptr_t wParam, std::intptr_t lParam) {
  const WNDPROC procedure = reinterpret_cast<WNDPROC>(reinterpret_cast<std::uintptr_t>(previous));
  // The saved value may be a special handle instead of a plain function address, when the window
  // mixes ANSI and Unicode procedures. CallWindowProcA understands both, so the value must not be
  // called directly.
  return ::CallWindowProcA(procedure, Window(window), message, wParam, lParam);
}

// The whole client area is marked without erasing its background, which avoids flicker, and
// UpdateWindow then delivers WM_PAINT at once instead of waiting for the message queue to run
// empty.
void RepaintNow(WindowHandle window) {
  ::InvalidateRect(Window(window), nullptr, FALSE);
  ::UpdateWindow(Window(window));
}

// The system shares this icon and keeps it with its module; it is not one to pass to DestroyIcon.
IconHandle LoadIcon(void* instance, int id) {
  return ::LoadIconA(static_cast<HINSTANCE>(instance), MAKEINTRESOURCEA(id));
}

IconHandle LoadLibraryIcon(const char* library, int id) {
  HMODULE module = ::LoadLibraryA(library);
  if (module == nullptr) return nullptr;
  // A library's icon is a shared icon that lives as long as the library stays
  // in the process; shell32 does, because the program links it.
  HICON icon = ::LoadIconA(module, MAKEINTRESOURCEA(id));
  ::FreeLibrary(module);
  return icon;
}

// The icon is chosen from the name alone, by its extension, so the file need not exist. The caller
// owns the returned icon and releases it with DestroyIcon.
IconHandle GetFileTypeIcon(const char* name) {
  SHFILEINFOA info{};
  if (::SHGetFileInfoA(name, 0, &info, sizeof info, SHGFI_ICON | SHGFI_USEFILEATTRIBUTES) == 0) return nullptr;
  return info.hIcon;
}

void DestroyIcon(IconHandle icon) {
  if (icon != nullptr) ::DestroyIcon(static_cast<HICON>(icon));
}

// The path buffer works both ways: on entry it holds the folder to preselect, and on success it
// receives the chosen one. After a cancel, or a choice without a file system path, it keeps its
// old content and the result is false.
bool ShowFolderBrowser(WindowHandle owner, char* path, const char* title) {
  // The new dialog style runs on COM, in a single-threaded apartment.
  const HRESULT com = ::OleInitialize(nullptr);
  char display[MAX_PATH] = "";
  BROWSEINFOA info{};
  info.hwndOwner = Window(owner);
  info.pidlRoot = nullptr;
  info.pszDisplayName = display;
  info.lpszTitle = title;
  info.ulFlags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE;
  info.lpfn = BrowseCallback;
  info.lParam = reinterpret_cast<LPARAM>(path);
  LPITEMIDLIST list = ::SHBrowseForFolderA(&info);
  bool chosen = false;
  if (list != nullptr) {
    char folder[MAX_PATH] = "";
    if (::SHGetPathFromIDListA(list, folder)) {
      // path holds 272 bytes; the shell's paths are at most MAX_PATH long.
      int i = 0;
      // Copies at most 259 characters, so the terminator lands at index 259 at the latest.
      for (; folder[i] != '\0' && i < MAX_PATH - 1; ++i) path[i] = folder[i];
      path[i] = '\0';
      chosen = true;
    }
    IMalloc* allocator = nullptr;
    // The item list was allocated by the shell and belongs to the caller now; it has to go back to
    // the shell's allocator, whether or not a path came out of it.
    if (SUCCEEDED(::SHGetMalloc(&allocator)) && allocator != nullptr) {
      allocator->Free(list);
      allocator->Release();
    }
  }
  // Only a successful OleInitialize is balanced, which includes the answer that COM was already
  // running on this thread. After a failure, the extra call would undo someone else's
  // initialisation.
  if (SUCCEEDED(com)) ::OleUninitialize();
  return chosen;
}

}  // namespace lbx::platform
