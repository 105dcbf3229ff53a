// Modal dialogs from resources and the controls in them, window placement,
// subclassing, icons and the shell's folder browser: the user32 and shell32
// calls behind the self-extractor's dialogs on Windows.
//
// Windows only: the Linux program asks its questions on the terminal and has
// no windows, so platform/posix implements none of this. Constants carry the
// Win32 values; handles are opaque pointers.
#pragma once

#include <cstdint>

#include "platform/MessageBox.h"

namespace lbx::platform {

using IconHandle = void*;

// A dialog or window procedure as the user interface writes it. For a dialog
// it returns non-zero when it handled the message (as a DLGPROC does); for a
// subclassed window it returns the message's result.
using MessageProcedure = std::intptr_t (*)(WindowHandle window, std::uint32_t message, std::uintptr_t wParam,
                                           std::intptr_t lParam);

inline constexpr std::uint32_t kWmSetText = 0x000C;
inline constexpr std::uint32_t kWmPaint = 0x000F;
inline constexpr std::uint32_t kWmEraseBackground = 0x0014;
inline constexpr std::uint32_t kWmSetIcon = 0x0080;
inline constexpr std::uint32_t kWmInitDialog = 0x0110;
inline constexpr std::uint32_t kWmCommand = 0x0111;
inline constexpr std::uint32_t kWmApp = 0x8000;
// STM_SETICON: the icon an icon static shows.
inline constexpr std::uint32_t kStmSetIcon = 0x0170;
// WM_SETICON's first parameter for the big (Alt+Tab) icon.
inline constexpr std::uintptr_t kIconBig = 1;

// Runs dialog template templateId of the module instance modally and returns
// the value handed to EndDialog (-1 when the dialog could not be created).
// The procedure sees every message from WM_INITDIALOG on.
std::intptr_t DialogBox(void* instance, int templateId, WindowHandle owner, MessageProcedure procedure);
// Marks a modal dialog to end with result; its modal loop returns once the
// running message handler has returned.
bool EndDialog(WindowHandle dialog, std::intptr_t result);

WindowHandle GetDialogItem(WindowHandle dialog, int id);
bool SetDialogItemText(WindowHandle dialog, int id, const char* text);
// Copies the control's text (cut to size - 1 characters, terminated); returns its length.
std::uint32_t GetDialogItemText(WindowHandle dialog, int id, char* text, std::uint32_t size);
bool SetWindowText(WindowHandle window, const char* text);
void CheckDialogButton(WindowHandle dialog, int id, bool checked);
bool IsDialogButtonChecked(WindowHandle dialog, int id);
void ShowWindow(WindowHandle window, bool show);
void EnableWindow(WindowHandle window, bool enable);
bool PostMessage(WindowHandle window, std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam);
std::intptr_t SendMessage(WindowHandle window, std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam);
std::intptr_t SendDialogItemMessage(WindowHandle dialog, int id, std::uint32_t message, std::uintptr_t wParam,
                                    std::intptr_t lParam);

// A rectangle in pixels, like the Win32 RECT.
struct PixelRect {
  std::int32_t left;
  std::int32_t top;
  std::int32_t right;
  std::int32_t bottom;
};

// The window's rectangle in screen coordinates.
bool GetWindowRect(WindowHandle window, PixelRect* rect);
// The client area: (0, 0, width, height).
bool GetClientRect(WindowHandle window, PixelRect* rect);
// The primary screen's size in pixels.
std::int32_t GetScreenWidth();
std::int32_t GetScreenHeight();
// Moves the window's top left corner to (x, y) without changing its size, its
// place in the z-order or the active window.
bool MoveWindowTo(WindowHandle window, std::int32_t x, std::int32_t y);

// Gives window the procedure, which from then on sees every message first;
// returns the previous procedure (null on failure), which CallWindowProcedure
// takes for every message the new one passes on.
void* SubclassWindow(WindowHandle window, MessageProcedure procedure);
std::intptr_t CallWindowProcedure(void* previous, WindowHandle window, std::uint32_t message,
                                  std::uintptr_t wParam, std::intptr_t lParam);

// Invalidates the whole client area without erasing it and paints it at once.
void RepaintNow(WindowHandle window);

// Icon resource id of the module instance (null when there is none).
IconHandle LoadIcon(void* instance, int id);
// Icon resource id of a system library, which is loaded for this call only;
// null when the library cannot be loaded or holds no such icon.
IconHandle LoadLibraryIcon(const char* library, int id);
// The shell's icon for a file of this name, judged by the name alone (the
// file is not touched); null when the shell gives none. Free it with DestroyIcon.
IconHandle GetFileTypeIcon(const char* name);
void DestroyIcon(IconHandle icon);

// The shell's folder browser (new dialog style, file-system folders only),
// owned by owner, with title, opening at the folder in path (272 bytes). True
// with the chosen folder in path, or false with path unchanged when the user
// cancelled.
bool ShowFolderBrowser(WindowHandle owner, char* path, const char* title);

}  // namespace lbx::platform
