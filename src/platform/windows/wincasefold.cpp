#include "platform/windows/winapi.h"

#include "platform/casefolding.h"
#include "util/casefold.h"

namespace tidro {

namespace {

// The system's lower-case mapping of one code point (a surrogate pair beyond the first
// plane); the code point itself when it has none.
char32_t Lower(const wchar_t* Locale, char32_t C) {
  if (C > 0x10FFFF || (C >= 0xD800 && C <= 0xDFFF)) return C;
  wchar_t in[2], out[4];
  int size = 1;
  if (C >= 0x10000) {
    in[0] = wchar_t(0xD800 + ((C - 0x10000) >> 10));
    in[1] = wchar_t(0xDC00 + ((C - 0x10000) & 0x3FF));
    size = 2;
  } else {
    in[0] = wchar_t(C);
  }
  const int got = LCMapStringEx(Locale, LCMAP_LOWERCASE, in, size, out, 4, nullptr, nullptr, 0);
  if (got == 1) return char32_t(out[0]);
  if (got == 2 && out[0] >= 0xD800 && out[0] < 0xDC00 && out[1] >= 0xDC00 && out[1] < 0xE000)
    return 0x10000 + ((char32_t(out[0]) - 0xD800) << 10) + (char32_t(out[1]) - 0xDC00);
  return C;
}

char32_t SystemLowerCaseOf(char32_t C) {
  if (C < 0x80) return (C >= 'A' && C <= 'Z') ? C + 32 : C;
  return Lower(LOCALE_NAME_INVARIANT, C);
}

char32_t SystemUserLowerCaseOf(char32_t C) {
  if (C < 0x80) return (C >= 'A' && C <= 'Z') ? C + 32 : C;
  return Lower(LOCALE_NAME_USER_DEFAULT, C);
}

}  // namespace

void UseSystemCaseFolding() {
  UseCaseFolding({SystemLowerCaseOf, SystemUserLowerCaseOf});
}

}  // namespace tidro
