// The Windows API headers for the Windows backend. The headers define function-like names
// (DeleteFile, MoveFile, ...) as macros that would rename the platform interface's members
// of the same names; they are taken back here, and the backend calls the wide functions by
// their own names (DeleteFileW, MoveFileExW, ...).
#pragma once

// windows.h first: the shell's headers build on it.
#include <windows.h>

#include <shellapi.h>
#include <shlobj.h>

#undef DeleteFile
#undef MoveFile
#undef SetFileAttributes
#undef GetShortPathName
#undef QueryDosDevice
#undef RegCreateKey
#undef RegDeleteKey
