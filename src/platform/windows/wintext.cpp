#include "platform/windows/wintext.h"

#include "platform/windows/winapi.h"

namespace tidro {

std::optional<std::wstring> WideFromUtf8(const std::string& text) {
  if (text.empty()) return std::wstring();
  const int size =
      MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), int(text.size()), nullptr, 0);
  if (size <= 0) return std::nullopt;
  std::wstring wide(size_t(size), L'\0');
  MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), int(text.size()), wide.data(),
                      size);
  return wide;
}

namespace {

std::string Narrow(const std::wstring& text, DWORD flags) {
  const int size = WideCharToMultiByte(CP_UTF8, flags, text.data(), int(text.size()), nullptr, 0,
                                       nullptr, nullptr);
  if (size <= 0) return {};
  std::string narrow(size_t(size), '\0');
  WideCharToMultiByte(CP_UTF8, flags, text.data(), int(text.size()), narrow.data(), size, nullptr,
                      nullptr);
  return narrow;
}

}  // namespace

std::optional<std::string> Utf8FromWide(const std::wstring& text) {
  if (text.empty()) return std::string();
  std::string narrow = Narrow(text, WC_ERR_INVALID_CHARS);
  if (narrow.empty()) return std::nullopt;
  return narrow;
}

std::string Utf8ForDisplay(const std::wstring& text) {
  return Narrow(text, 0);
}

}  // namespace tidro
