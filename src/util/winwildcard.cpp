#include "util/winwildcard.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "util/casefold.h"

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

// Case folding does not depend on the user's locale, as on Windows.
inline uint32_t Fold(uint32_t c) {
  if (c < 0x80) return (c >= 'A' && c <= 'Z') ? c + 32 : c;
  return static_cast<uint32_t>(LowerCaseOf(static_cast<char32_t>(c)));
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

bool IsAscii(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return !(c & 0x80); });
}

// Case-insensitive equality of ASCII text: 1 or 0; -1 when either side is not all ASCII.
// A letter outside ASCII may fold to one inside it (the Kelvin sign to k) and takes another
// number of bytes, so no byte of such text can be compared on its own: the full rules decide.
int AsciiSameText(std::string_view a, std::string_view b) {
  if (!IsAscii(a) || !IsAscii(b)) return -1;
  if (a.size() != b.size()) return 0;
  for (size_t i = 0; i < a.size(); ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    if (x != y && Fold(x) != Fold(y)) return 0;
  }
  return 1;
}

bool HasWildcard(std::string_view s) {
  return s.find_first_of("*?") != std::string_view::npos;
}

// The pattern as tokens of the automaton; `tok` holds at least pattern.size() entries.
size_t Tokenize(std::string_view pattern, uint32_t* tok) {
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
  return n;
}

// "*.ext": a name that ends in ".ext". -1 when the ASCII comparison cannot decide.
int MatchSuffix(std::string_view tail, std::string_view name) {
  if (!IsAscii(tail) || !IsAscii(name)) return -1;
  if (name.size() < tail.size()) return 0;
  return AsciiSameText(name.substr(name.size() - tail.size()), tail);
}

// "abc*": a name that begins with "abc". -1 when the ASCII comparison cannot decide.
int MatchPrefix(std::string_view head, std::string_view name) {
  if (!IsAscii(head) || !IsAscii(name)) return -1;
  if (name.size() < head.size()) return 0;
  return AsciiSameText(name.substr(0, head.size()), head);
}

bool IsSuffixPattern(std::string_view pattern) {
  return pattern.size() >= 3 && pattern[0] == '*' && pattern[1] == '.' && pattern.back() != '.' &&
         !HasWildcard(pattern.substr(1));
}

// "*text": a star, then text without wildcards that does not end in a period (none of its
// periods is special): a name that ends in the text.
bool IsTailPattern(std::string_view pattern) {
  return pattern.size() >= 2 && pattern[0] == '*' && pattern.back() != '.' &&
         !HasWildcard(pattern.substr(1));
}

bool IsExactPattern(std::string_view pattern) {
  return !pattern.empty() && pattern.back() != '.' && !HasWildcard(pattern);
}

// "abc*" or "abc*.*": the head, ASCII and without wildcards, when the pattern has one of
// these shapes. A head that ends in a period is no prefix (".*" would match the end of the
// name as well). After the head, "*.*" takes any rest: the star every run up to the last
// period, the dot that period or the end of the name, the last star what follows.
std::string_view PrefixHead(std::string_view pattern) {
  std::string_view head;
  if (pattern.size() >= 4 && pattern.substr(pattern.size() - 3) == "*.*")
    head = pattern.substr(0, pattern.size() - 3);
  else if (pattern.size() >= 2 && pattern.back() == '*')
    head = pattern.substr(0, pattern.size() - 1);
  if (head.empty() || head.back() == '.' || HasWildcard(head) || !IsAscii(head)) return {};
  return head;
}

// "*.text*": the text (without periods and wildcards, ASCII) with its period in front. The
// first star stops short of the last period, but the period of the text may be that one, so
// the pattern matches every name that holds ".text" anywhere.
std::string_view ContainedText(std::string_view pattern) {
  if (pattern.size() < 4 || pattern.substr(0, 2) != "*." || pattern.back() != '*') return {};
  const std::string_view text = pattern.substr(2, pattern.size() - 3);
  if (text.find_first_of("*?.") != std::string_view::npos || !IsAscii(text)) return {};
  return pattern.substr(1, pattern.size() - 2);
}

// "*.e?t", "*.k0?": a period, then ASCII text without periods or stars that has a question
// mark and does not begin with one (a "?" after the period would make that period match the
// end of the name as well). No period can follow the pattern's period, so it takes the last
// one of the name; each "?" takes one character of the extension or, in a run at the end,
// nothing at the end of the name.
std::string_view MaskedExtension(std::string_view pattern) {
  if (pattern.size() < 4 || pattern.substr(0, 2) != "*.") return {};
  const std::string_view tail = pattern.substr(2);
  if (tail.front() == '?' || tail.find('?') == std::string_view::npos ||
      tail.find_first_of("*.") != std::string_view::npos || !IsAscii(tail))
    return {};
  return tail;
}

// The extension of an ASCII name against a masked extension: 1 or 0; -1 when the name is
// not ASCII.
int MatchMaskedExtension(std::string_view mask, std::string_view name) {
  if (!IsAscii(name)) return -1;
  const size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return 0;
  const std::string_view ext = name.substr(dot + 1);
  const size_t optional = mask.size() - 1 - mask.find_last_not_of('?');
  if (ext.size() > mask.size() || ext.size() + optional < mask.size()) return 0;
  for (size_t i = 0; i < ext.size(); ++i)
    if (mask[i] != '?' &&
        Fold(static_cast<unsigned char>(ext[i])) != Fold(static_cast<unsigned char>(mask[i])))
      return 0;
  return 1;
}

// Case-insensitive search of ASCII text: 1 or 0; -1 when the name is not ASCII.
int AsciiContains(std::string_view name, std::string_view text) {
  if (!IsAscii(name)) return -1;
  if (name.size() < text.size()) return 0;
  for (size_t at = 0; at + text.size() <= name.size(); ++at)
    if (AsciiSameText(name.substr(at, text.size()), text) == 1) return 1;
  return 0;
}

}  // namespace

bool WinWildcardMatch(std::string_view pattern, std::string_view name) {
  if (pattern == "*.*" || pattern == "*") return true;
  // The common forms "*.ext" (a name that ends in ".ext") and a plain name.
  if (IsSuffixPattern(pattern)) {
    int same = MatchSuffix(pattern.substr(1), name);
    if (same >= 0) return same == 1;
  } else if (IsExactPattern(pattern)) {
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
  const size_t n = Tokenize(pattern, tok);
  if (n < 64) return RunBits(tok, n, name);
  return Run(tok, n, name, a, b);
}

TWildcardMatcher::TWildcardMatcher(std::string_view pattern) : Text_(pattern) {
  if (pattern == "*.*" || pattern == "*") {
    Kind_ = TKind::All;
  } else if (IsSuffixPattern(pattern) || IsTailPattern(pattern)) {
    Kind_ = TKind::Suffix;
    Text_ = std::string(pattern.substr(1));
  } else if (IsExactPattern(pattern)) {
    Kind_ = TKind::Exact;
  } else if (const auto head = PrefixHead(pattern); !head.empty()) {
    Kind_ = TKind::Prefix;
    Text_ = std::string(head);
  } else if (const auto text = ContainedText(pattern); !text.empty()) {
    Kind_ = TKind::Contains;
    Text_ = std::string(text);
  } else if (const auto mask = MaskedExtension(pattern); !mask.empty()) {
    Kind_ = TKind::MaskedExtension;
    Text_ = std::string(mask);
  }
  // Text outside ASCII is left to the full rules.
  if (Kind_ != TKind::All && !IsAscii(Text_)) Kind_ = TKind::General;
  Tokens_.resize(pattern.size());
  Tokens_.resize(Tokenize(pattern, Tokens_.data()));
}

bool TWildcardMatcher::Match(std::string_view name) const {
  int same = -1;
  switch (Kind_) {
    case TKind::All:
      return true;
    case TKind::Suffix:
      same = MatchSuffix(Text_, name);
      break;
    case TKind::Exact:
      same = AsciiSameText(name, Text_);
      break;
    case TKind::Prefix:
      same = MatchPrefix(Text_, name);
      break;
    case TKind::Contains:
      same = AsciiContains(name, Text_);
      break;
    case TKind::MaskedExtension:
      same = MatchMaskedExtension(Text_, name);
      break;
    case TKind::General:
      break;
  }
  if (same >= 0) return same == 1;
  const size_t n = Tokens_.size();
  if (n < 64) return RunBits(Tokens_.data(), n, name);
  std::vector<unsigned char> a(n + 1), b(n + 1);
  return Run(Tokens_.data(), n, name, a.data(), b.data());
}

uint32_t TWildcardMatcher::FirstChar() const {
  return !Tokens_.empty() && Tokens_.front() < kStar ? Tokens_.front() : 0;
}

uint32_t TWildcardMatcher::LastChar() const {
  return !Tokens_.empty() && Tokens_.back() < kStar ? Tokens_.back() : 0;
}

TWildcardSet::TWildcardSet(const std::vector<std::string>& Patterns)
    : ByLast_(kKeys), ByFirst_(kKeys) {
  Matchers_.reserve(Patterns.size());
  for (uint32_t i = 0; i < Patterns.size(); ++i) {
    Matchers_.emplace_back(Patterns[i]);
    const TWildcardMatcher& m = Matchers_.back();
    // A folded character outside ASCII never begins or ends an ASCII name: such a pattern is
    // only tried against the other names, which are tried against every pattern.
    if (const uint32_t last = m.LastChar()) {
      if (last < kKeys) ByLast_[last].push_back(i);
    } else if (const uint32_t first = m.FirstChar()) {
      if (first < kKeys) ByFirst_[first].push_back(i);
    } else {
      Others_.push_back(i);
    }
  }
}

void TWildcardSet::Match(std::string_view Name, const uint8_t* Wanted,
                         std::vector<uint32_t>& Out) const {
  Out.clear();
  const auto tryOne = [&](uint32_t i) {
    if ((!Wanted || Wanted[i]) && Matchers_[i].Match(Name)) Out.push_back(i);
  };
  if (Name.empty() || !IsAscii(Name)) {
    for (uint32_t i = 0; i < Matchers_.size(); ++i)
      tryOne(i);
    return;
  }
  for (uint32_t i : ByLast_[Fold(static_cast<unsigned char>(Name.back()))])
    tryOne(i);
  for (uint32_t i : ByFirst_[Fold(static_cast<unsigned char>(Name.front()))])
    tryOne(i);
  for (uint32_t i : Others_)
    tryOne(i);
  if (Out.size() > 1) std::sort(Out.begin(), Out.end());
}

}  // namespace tidro
