#include "platform/winwildcard.h"

#include <locale.h>
#include <wctype.h>
#include <cstdint>
#include <cwctype>
#include <vector>

namespace tidro {

namespace {

// Pattern tokens: a folded code point, or one of these.
constexpr uint32_t kStar = 0x200000;     // any run of characters
constexpr uint32_t kDosStar = 0x200001;  // any run that does not take the last period
constexpr uint32_t kDosQm = 0x200002;    // one non-period character, or nothing at . or end
constexpr uint32_t kDosDot = 0x200003;   // a period, or nothing at the end of the name
constexpr size_t kInline = 256;

// Next character of UTF-8 text; an invalid byte stands for itself (as a lone surrogate
// value, so it never equals a real character).
uint32_t NextChar(std::string_view s, size_t& i) {
  unsigned char b = static_cast<unsigned char>(s[i]);
  if (b < 0x80) {
    ++i;
    return b;
  }
  int len = b >= 0xF0 && b < 0xF8 ? 4 : b >= 0xE0 ? 3 : b >= 0xC2 && b < 0xE0 ? 2 : 0;
  if (len == 0 || i + len > s.size()) {
    ++i;
    return 0xDC00 + b;
  }
  uint32_t cp = b & (0x7F >> len);
  for (int k = 1; k < len; ++k) {
    unsigned char c = static_cast<unsigned char>(s[i + k]);
    if ((c & 0xC0) != 0x80) {
      ++i;
      return 0xDC00 + b;
    }
    cp = (cp << 6) | (c & 0x3F);
  }
  i += len;
  return cp;
}

// Case folding does not depend on the user's locale, as on Windows: C.UTF-8 knows the
// case of every Unicode letter.
locale_t FoldLocale() {
  static const locale_t loc = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t(0));
  return loc;
}

inline uint32_t Fold(uint32_t c) {
  if (c < 0x80) return (c >= 'A' && c <= 'Z') ? c + 32 : c;
  if (locale_t loc = FoldLocale())
    return static_cast<uint32_t>(towlower_l(static_cast<wint_t>(c), loc));
  return static_cast<uint32_t>(std::towlower(static_cast<wint_t>(c)));
}

bool Run(const uint32_t* tok, size_t n, std::string_view name, unsigned char* cur,
         unsigned char* next) {
  const size_t lastDot = name.rfind('.');
  // Adds the positions reachable without taking a character, given what comes next
  // (c = the next character, or atEnd).
  auto closure = [&](unsigned char* set, uint32_t c, bool atEnd) {
    for (size_t i = 0; i < n; ++i) {
      if (!set[i]) continue;
      uint32_t t = tok[i];
      if (t == kStar || t == kDosStar || (t == kDosQm && (atEnd || c == '.')) ||
          (t == kDosDot && atEnd))
        set[i + 1] = 1;
    }
  };
  for (size_t i = 0; i <= n; ++i)
    cur[i] = 0;
  cur[0] = 1;
  size_t pos = 0;
  while (pos < name.size()) {
    const size_t at = pos;
    const uint32_t c = NextChar(name, pos);
    closure(cur, c, false);
    const uint32_t fc = Fold(c);
    bool any = false;
    for (size_t i = 0; i <= n; ++i)
      next[i] = 0;
    for (size_t i = 0; i < n; ++i) {
      if (!cur[i]) continue;
      uint32_t t = tok[i];
      if (t == kStar) {
        next[i] = 1;
      } else if (t == kDosStar) {
        if (!(c == '.' && at == lastDot))
          next[i] = 1;
        else
          continue;
      } else if (t == kDosQm) {
        if (c == '.') continue;
        next[i + 1] = 1;
      } else if (t == kDosDot) {
        if (c != '.') continue;
        next[i + 1] = 1;
      } else {
        if (t != fc) continue;
        next[i + 1] = 1;
      }
      any = true;
    }
    if (!any) return false;
    std::swap(cur, next);
  }
  closure(cur, 0, true);
  return cur[n] != 0;
}

}  // namespace

bool WinWildcardMatch(std::string_view pattern, std::string_view name) {
  if (pattern == "*.*" || pattern == "*") return true;
  uint32_t inlineTok[kInline];
  unsigned char inlineA[kInline + 1], inlineB[kInline + 1];
  std::vector<uint32_t> heapTok;
  std::vector<unsigned char> heapA, heapB;
  uint32_t* tok = inlineTok;
  unsigned char* a = inlineA;
  unsigned char* b = inlineB;
  if (pattern.size() > kInline) {  // never more tokens than bytes
    heapTok.resize(pattern.size());
    heapA.resize(pattern.size() + 1);
    heapB.resize(pattern.size() + 1);
    tok = heapTok.data();
    a = heapA.data();
    b = heapB.data();
  }
  size_t n = 0;
  size_t i = 0;
  while (i < pattern.size()) {
    char ch = pattern[i];
    if (ch == '*') {
      tok[n++] = (i + 1 < pattern.size() && pattern[i + 1] == '.') ? kDosStar : kStar;
      ++i;
    } else if (ch == '?') {
      tok[n++] = kDosQm;
      ++i;
    } else if (ch == '.') {
      bool special = i + 1 == pattern.size() || pattern[i + 1] == '?' || pattern[i + 1] == '*';
      tok[n++] = special ? kDosDot : uint32_t('.');
      ++i;
    } else {
      tok[n++] = Fold(NextChar(pattern, i));
    }
  }
  return Run(tok, n, name, a, b);
}

}  // namespace tidro
