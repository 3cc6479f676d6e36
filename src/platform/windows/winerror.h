// Error codes at the Windows boundary. The platform interface speaks errno values; the
// Windows backend maps each Win32 error onto one, and writes an errno value's message with
// the text the system gives for its Win32 counterpart.
#pragma once

#include <cstdint>
#include <string>

namespace tidro {

// The errno value of a Win32 error code (the sharing and lock violations: kErrFileInUse);
// EIO for a code the table does not know, 0 for 0.
int ErrnoFromWin32(uint32_t Code);
// The errno value of the calling thread's last Win32 error.
int LastErrno();
// The Win32 error that stands for an errno value (the first one the table maps onto it);
// 0 when none does.
uint32_t Win32FromErrno(int Code);
// The system's message for a Win32 error code (FormatMessageW), without trailing spaces,
// periods or line breaks; "" when the system has none.
std::string Win32Text(uint32_t Code);

}  // namespace tidro
