#include "platform/winwildcard.h"

#include <locale.h>
#include <wctype.h>
#include <algorithm>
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

// The same automaton with the positions as bits of one word (patterns under 64 tokens).
bool RunBits(const uint32_t* tok, size_t n, std::string_view name) {
  uint64_t anyStar = 0, dosStar = 0, dosQm = 0, dosDot = 0, literal = 0;
  for (size_t i = 0; i < n; ++i) {
    const uint64_t bit = uint64_t(1) << i;
    if (tok[i] == kStar)
      anyStar |= bit;
    else if (tok[i] == kDosStar)
      dosStar |= bit;
    else if (tok[i] == kDosQm)
      dosQm |= bit;
    else if (tok[i] == kDosDot)
      dosDot |= bit;
    else
      literal |= bit;
  }
  const uint64_t stars = anyStar | dosStar;
  auto closure = [&](uint64_t set, uint64_t eps) {
    for (;;) {
      uint64_t more = set | ((set & eps) << 1);
      if (more == set) return set;
      set = more;
    }
  };
  const size_t lastDot = name.rfind('.');
  uint64_t cur = 1;
  size_t pos = 0;
  while (pos < name.size()) {
    const size_t at = pos;
    const uint32_t c = NextChar(name, pos);
    cur = closure(cur, c == '.' ? stars | dosQm : stars);
    uint64_t next = cur & anyStar;
    if (!(c == '.' && at == lastDot)) next |= cur & dosStar;
    if (c == '.')
      next |= (cur & dosDot) << 1;
    else
      next |= (cur & dosQm) << 1;
    if (uint64_t lits = cur & literal) {
      const uint32_t fc = Fold(c);
      while (lits) {
        const int i = __builtin_ctzll(lits);
        lits &= lits - 1;
        if (tok[i] == fc) next |= uint64_t(1) << (i + 1);
      }
    }
    if (!next) return false;
    cur = next;
  }
  cur = closure(cur, stars | dosQm | dosDot);
  return (cur >> n) & 1;
}

// Case-insensitive equality of ASCII text: 1 or 0; -1 when a byte is not ASCII (the full
// rules decide then).
int AsciiSameText(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return 0;
  for (size_t i = 0; i < a.size(); ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    if ((x | y) & 0x80) return -1;
    if (x != y && Fold(x) != Fold(y)) return 0;
  }
  return 1;
}

bool HasWildcard(std::string_view s) {
  return s.find_first_of("*?") != std::string_view::npos;
}

}  // namespace

bool WinWildcardMatch(std::string_view pattern, std::string_view name) {
  if (pattern == "*.*" || pattern == "*") return true;
  // The common forms "*.ext" (a name that ends in ".ext") and a plain name.
  if (pattern.size() >= 3 && pattern[0] == '*' && pattern[1] == '.' && pattern.back() != '.' &&
      !HasWildcard(pattern.substr(1))) {
    const std::string_view tail = pattern.substr(1);
    if (name.size() >= tail.size()) {
      int same = AsciiSameText(name.substr(name.size() - tail.size()), tail);
      if (same >= 0) return same == 1;
    } else if (std::all_of(name.begin(), name.end(), [](char c) { return !(c & 0x80); })) {
      return false;
    }
  } else if (!pattern.empty() && pattern.back() != '.' && !HasWildcard(pattern)) {
    int same = AsciiSameText(name, pattern);
    if (same >= 0) return same == 1;
  }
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
  if (n < 64) return RunBits(tok, n, name);
  return Run(tok, n, name, a, b);
}

}  // namespace tidro
