#include "platform/windows/winapi.h"

#include "util/casefold.h"

namespace tidro {

namespace {

// The system's lower-case mapping of one code point (a surrogate pair beyond the first
// plane); the code point itself when it has none.
char32_t Lower(const wchar_t* locale, char32_t c) {
  if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return c;
  wchar_t in[2], out[4];
  int size = 1;
  if (c >= 0x10000) {
    in[0] = wchar_t(0xD800 + ((c - 0x10000) >> 10));
    in[1] = wchar_t(0xDC00 + ((c - 0x10000) & 0x3FF));
    size = 2;
  } else {
    in[0] = wchar_t(c);
  }
  const int got = LCMapStringEx(locale, LCMAP_LOWERCASE, in, size, out, 4, nullptr, nullptr, 0);
  if (got == 1) return char32_t(out[0]);
  if (got == 2 && out[0] >= 0xD800 && out[0] < 0xDC00 && out[1] >= 0xDC00 && out[1] < 0xE000)
    return 0x10000 + ((char32_t(out[0]) - 0xD800) << 10) + (char32_t(out[1]) - 0xDC00);
  return c;
}

}  // namespace

char32_t LowerCaseOf(char32_t c) {
  if (c < 0x80) return (c >= 'A' && c <= 'Z') ? c + 32 : c;
  return Lower(LOCALE_NAME_INVARIANT, c);
}

char32_t UserLowerCaseOf(char32_t c) {
  if (c < 0x80) return (c >= 'A' && c <= 'Z') ? c + 32 : c;
  return Lower(LOCALE_NAME_USER_DEFAULT, c);
}

}  // namespace tidro
