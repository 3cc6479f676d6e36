/*
 * Converts between UTF-8 and UTF-16 with two system calls each way, one to measure and one to
 * fill. Lengths are passed explicitly, so embedded NULs survive and no terminator is counted.
 */
#include "platform/windows/wintext.h"

#include "platform/windows/winapi.h"

namespace tidro {

std::optional<std::wstring> WideFromUtf8(const std::string& Text) {
  // The system call fails on length 0, which would make empty text look invalid.
  if (Text.empty()) return std::wstring();
  const int size =
      MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, Text.data(), int(Text.size()), nullptr, 0);
  if (size <= 0) return std::nullopt;
  std::wstring wide(size_t(size), L'\0');
  MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, Text.data(), int(Text.size()), wide.data(),
                      size);
  return wide;
}

namespace {

// Empty means failure or empty input. Flags decides whether a lone surrogate fails the call or is
// replaced.
std::string Narrow(const std::wstring& Text, DWORD Flags) {
  const int size = WideCharToMultiByte(CP_UTF8, Flags, Text.data(), int(Text.size()), nullptr, 0,
                                       nullptr, nullptr);
  if (size <= 0) return {};
  std::string narrow(size_t(size), '\0');
  WideCharToMultiByte(CP_UTF8, Flags, Text.data(), int(Text.size()), narrow.data(), size, nullptr,
                      nullptr);
  return narrow;
}

}  // namespace

std::optional<std::string> Utf8FromWide(const std::wstring& Text) {
  if (Text.empty()) return std::string();
  std::string narrow = Narrow(Text, WC_ERR_INVALID_CHARS);
  // Empty input has already returned, so an empty result here can only be a failed conversion.
  if (narrow.empty()) return std::nullopt;
  return narrow;
}

std::string Utf8ForDisplay(const std::wstring& Text) {
  return Narrow(Text, 0);
}

}  // namespace tidro
