#include "platform/casefolding.h"

#include <locale.h>
#include <wctype.h>

#include <cwctype>

#include "util/casefold.h"

namespace tidro {

namespace {

// C.UTF-8 knows the case of every Unicode letter, whatever the user's locale.
locale_t FoldLocale() {
  static const locale_t loc = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t(0));
  return loc;
}

char32_t SystemLowerCaseOf(char32_t C) {
  if (locale_t loc = FoldLocale())
    return static_cast<char32_t>(towlower_l(static_cast<wint_t>(C), loc));
  return static_cast<char32_t>(std::towlower(static_cast<wint_t>(C)));
}

char32_t SystemUserLowerCaseOf(char32_t C) {
  return static_cast<char32_t>(std::towlower(static_cast<wint_t>(C)));
}

}  // namespace

void UseSystemCaseFolding() {
  UseCaseFolding({SystemLowerCaseOf, SystemUserLowerCaseOf});
}

}  // namespace tidro
