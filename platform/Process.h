// Starting other programs.
//
// ShellOpen is the shell's "open" verb (ShellExecuteA). On Linux a program (an
// executable file, or a file that begins like an ELF program or a "#!" script:
// archives keep no execute permission, so it is given one) is started
// directly, with the parameters split into arguments by the rules a Windows
// program applies to its command line; any other existing file is handed to
// xdg-open when that is installed. Either way the started program
// runs on by itself: the call does not wait for it.
#pragma once

#include <cstdint>

#include "platform/MessageBox.h"

namespace lbx::platform {

// Show commands with the Win32 SW_ values.
inline constexpr int kShowNormal = 5;  // SW_SHOW

// The shell's results with their Win32 values: above kShellSuccessAbove is
// success, the rest are failures.
inline constexpr std::intptr_t kShellSuccessAbove = 32;
inline constexpr std::intptr_t kShellOutOfMemory = 0;
inline constexpr std::intptr_t kShellFileNotFound = 2;     // SE_ERR_FNF
inline constexpr std::intptr_t kShellPathNotFound = 3;     // SE_ERR_PNF
inline constexpr std::intptr_t kShellAccessDenied = 5;     // SE_ERR_ACCESSDENIED
inline constexpr std::intptr_t kShellNoMemory = 8;         // SE_ERR_OOM
inline constexpr std::intptr_t kShellBadFormat = 11;       // ERROR_BAD_FORMAT
inline constexpr std::intptr_t kShellNoAssociation = 31;   // SE_ERR_NOASSOC
inline constexpr std::intptr_t kShellStarted = 42;         // what a successful start gives on Linux

// Opens file (a path; a relative one is taken from the current directory) with
// the verb "open" and the parameters (null or empty for none); the started
// program inherits the current directory. owner is the window that owns any
// message the shell shows. Returns the shell's result: greater than
// kShellSuccessAbove when the file was opened.
std::intptr_t ShellOpen(WindowHandle owner, const char* file, const char* parameters, int showCommand);

}  // namespace lbx::platform
