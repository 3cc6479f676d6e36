/*
 * Converts between UTF-8 and UTF-16 so that malformed text still gives something to display.
 */
#include "win32/guitext.h"

#include "platform/windows/wintext.h"

namespace tidro::win32 {

std::wstring W(const std::string& Text) {
  if (auto wide = WideFromUtf8(Text)) return *wide;
  std::wstring out;
  // The first call, without a buffer, returns just the length needed.
  const int n = MultiByteToWideChar(CP_UTF8, 0, Text.data(), int(Text.size()), nullptr, 0);
  out.resize(size_t(n));
  if (n > 0) MultiByteToWideChar(CP_UTF8, 0, Text.data(), int(Text.size()), out.data(), n);
  return out;
}

std::string U(const std::wstring& Text) {
  return Utf8ForDisplay(Text);
}

std::string WindowText(HWND Window) {
  // The extra character holds the terminating null, which GetWindowTextW writes but does not
  // count.
  std::wstring text(size_t(GetWindowTextLengthW(Window)) + 1, L'\0');
  text.resize(size_t(GetWindowTextW(Window, text.data(), int(text.size()))));
  return U(text);
}

}  // namespace tidro::win32
