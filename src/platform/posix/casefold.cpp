#include "util/casefold.h"

#include <locale.h>
#include <wctype.h>

#include <cwctype>

namespace tidro {

namespace {

// C.UTF-8 knows the case of every Unicode letter, whatever the user's locale.
locale_t FoldLocale() {
  static const locale_t loc = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t(0));
  return loc;
}

}  // namespace

char32_t LowerCaseOf(char32_t C) {
  if (locale_t loc = FoldLocale())
    return static_cast<char32_t>(towlower_l(static_cast<wint_t>(C), loc));
  return static_cast<char32_t>(std::towlower(static_cast<wint_t>(C)));
}

char32_t UserLowerCaseOf(char32_t C) {
  return static_cast<char32_t>(std::towlower(static_cast<wint_t>(C)));
}

}  // namespace tidro
