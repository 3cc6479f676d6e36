// Text at the Windows boundary: the program speaks UTF-8, the wide Windows API UTF-16.
#pragma once

#include <optional>
#include <string>

namespace tidro {

// UTF-8 to UTF-16; nullopt when the bytes are not UTF-8 (no name of the system can be
// written with them, so no file is reached by a near miss).
std::optional<std::wstring> WideFromUtf8(const std::string& Text);
// UTF-16 to UTF-8; nullopt when the text holds a lone surrogate (a name that UTF-8 cannot
// write and that would come back as another name).
std::optional<std::string> Utf8FromWide(const std::wstring& Text);
// UTF-16 to UTF-8 for display: a lone surrogate becomes U+FFFD.
std::string Utf8ForDisplay(const std::wstring& Text);

}  // namespace tidro
