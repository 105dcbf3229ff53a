// Message boxes: a Win32 message box on Windows; on Linux the same text on the
// terminal (standard error), with a question asked there. Without a terminal a
// question takes its default button, so a run goes on as it would after the box.
#pragma once

#include <cstdint>

namespace lbx::platform {

using WindowHandle = void*;

// Button sets, icons and default buttons with the Win32 MB_ values.
inline constexpr std::uint32_t kMbOk = 0x0;
inline constexpr std::uint32_t kMbOkCancel = 0x1;
inline constexpr std::uint32_t kMbYesNo = 0x4;
inline constexpr std::uint32_t kMbIconError = 0x10;
inline constexpr std::uint32_t kMbIconQuestion = 0x20;
inline constexpr std::uint32_t kMbIconWarning = 0x30;
inline constexpr std::uint32_t kMbIconInformation = 0x40;
inline constexpr std::uint32_t kMbDefaultButton2 = 0x100;

// Results with the Win32 ID values.
inline constexpr int kIdOk = 1;
inline constexpr int kIdCancel = 2;
inline constexpr int kIdYes = 6;
inline constexpr int kIdNo = 7;

// Shows text with caption (a null caption gives the platform's default caption).
int MessageBox(WindowHandle owner, const char* text, const char* caption, std::uint32_t type);

}  // namespace lbx::platform
