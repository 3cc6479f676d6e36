// Text between the core (UTF-8) and the wide Win32 controls, and the control texts a window
// reads back.
#pragma once

#include "platform/windows/winapi.h"

#include <string>

namespace tidro::win32 {

// UTF-8 to UTF-16 for a control; bytes that are not UTF-8 show as U+FFFD.
std::wstring W(const std::string& Text);
// UTF-16 from a control to UTF-8; a lone surrogate becomes U+FFFD.
std::string U(const std::wstring& Text);
// The window text of a control.
std::string WindowText(HWND Window);

}  // namespace tidro::win32
