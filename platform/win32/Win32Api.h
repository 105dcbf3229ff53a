// The one place where the Windows layer includes <windows.h>. Only the .cpp files
// of platform/win32 include this header; nothing above the platform layer sees it.
//
// windows.h maps many API names to their A or W form with macros (DeleteFile ->
// DeleteFileA). Those macros would rename lbx::platform's own functions of the
// same names, so every one that clashes is undefined here and the layer calls the
// A-variants by their full names.
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#undef CharNext
#undef CharPrev
#undef CharUpper
#undef CreateDirectory
#undef DeleteFile
#undef FindFirstFile
#undef FindNextFile
#undef GetCurrentDirectory
#undef GetFileAttributes
#undef GetLongPathName
#undef GetModuleFileName
#undef GetProfileString
#undef GetSystemDirectory
#undef GetTempPath
#undef GetWindowsDirectory
#undef MessageBox
#undef MoveFile
#undef OemToAnsi
#undef AnsiToOem
#undef RemoveDirectory
#undef SetCurrentDirectory
#undef SetFileAttributes
