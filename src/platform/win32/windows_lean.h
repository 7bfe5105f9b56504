// SPDX-License-Identifier: MIT
// <windows.h> for the Win32 files, without the macros that would rename
// members of the platform interface (DeleteFile, RegOpenKeyEx, ...): these
// files call the system's A and W functions by their full names.
#ifndef QUARVIK_PLATFORM_WIN32_WINDOWS_LEAN_H_
#define QUARVIK_PLATFORM_WIN32_WINDOWS_LEAN_H_

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#undef DeleteFile
#undef RegOpenKeyEx
#undef RegQueryValueEx
#undef RegCreateKeyEx
#undef RegSetValueEx
#undef RegDeleteTree
#undef GetPrivateProfileString
#undef GetPrivateProfileInt
#undef MessageBox

#endif  // QUARVIK_PLATFORM_WIN32_WINDOWS_LEAN_H_
