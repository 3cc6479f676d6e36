#include "util/winwildcard.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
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
uint32_t NextChar(std::string_view S, size_t& I) {
  unsigned char b = static_cast<unsigned char>(S[I]);
  if (b < 0x80) {
    ++I;
    return b;
  }
  int len = b >= 0xF0 && b < 0xF8 ? 4 : b >= 0xE0 ? 3 : b >= 0xC2 && b < 0xE0 ? 2 : 0;
  if (len == 0 || I + len > S.size()) {
    ++I;
    return 0xDC00 + b;
  }
  uint32_t cp = b & (0x7F >> len);
  for (int k = 1; k < len; ++k) {
    unsigned char c = static_cast<unsigned char>(S[I + k]);
    if ((c & 0xC0) != 0x80) {
      ++I;
      return 0xDC00 + b;
    }
    cp = (cp << 6) | (c & 0x3F);
  }
  I += len;
  return cp;
}

// Case folding does not depend on the user's locale, as on Windows.
inline uint32_t Fold(uint32_t C) {
  if (C < 0x80) return (C >= 'A' && C <= 'Z') ? C + 32 : C;
  return static_cast<uint32_t>(LowerCaseOf(static_cast<char32_t>(C)));
}

bool Run(const uint32_t* Tok, size_t N, std::string_view Name, unsigned char* Cur,
         unsigned char* Next) {
  const size_t lastDot = Name.rfind('.');
  // Adds the positions reachable without taking a character, given what comes next
  // (c = the next character, or atEnd).
  auto closure = [&](unsigned char* Set, uint32_t C, bool AtEnd) {
    for (size_t i = 0; i < N; ++i) {
      if (!Set[i]) continue;
      uint32_t t = Tok[i];
      if (t == kStar || t == kDosStar || (t == kDosQm && (AtEnd || C == '.')) ||
          (t == kDosDot && AtEnd))
        Set[i + 1] = 1;
    }
  };
  for (size_t i = 0; i <= N; ++i)
    Cur[i] = 0;
  Cur[0] = 1;
  size_t pos = 0;
  while (pos < Name.size()) {
    const size_t at = pos;
    const uint32_t c = NextChar(Name, pos);
    closure(Cur, c, false);
    const uint32_t fc = Fold(c);
    bool any = false;
    for (size_t i = 0; i <= N; ++i)
      Next[i] = 0;
    for (size_t i = 0; i < N; ++i) {
      if (!Cur[i]) continue;
      uint32_t t = Tok[i];
      if (t == kStar) {
        Next[i] = 1;
      } else if (t == kDosStar) {
        if (!(c == '.' && at == lastDot))
          Next[i] = 1;
        else
          continue;
      } else if (t == kDosQm) {
        if (c == '.') continue;
        Next[i + 1] = 1;
      } else if (t == kDosDot) {
        if (c != '.') continue;
        Next[i + 1] = 1;
      } else {
        if (t != fc) continue;
        Next[i + 1] = 1;
      }
      any = true;
    }
    if (!any) return false;
    std::swap(Cur, Next);
  }
  closure(Cur, 0, true);
  return Cur[N] != 0;
}

// The same automaton with the positions as bits of one word (patterns under 64 tokens).
bool RunBits(const uint32_t* Tok, size_t N, std::string_view Name) {
  uint64_t anyStar = 0, dosStar = 0, dosQm = 0, dosDot = 0, literal = 0;
  for (size_t i = 0; i < N; ++i) {
    const uint64_t bit = uint64_t(1) << i;
    if (Tok[i] == kStar)
      anyStar |= bit;
    else if (Tok[i] == kDosStar)
      dosStar |= bit;
    else if (Tok[i] == kDosQm)
      dosQm |= bit;
    else if (Tok[i] == kDosDot)
      dosDot |= bit;
    else
      literal |= bit;
  }
  const uint64_t stars = anyStar | dosStar;
  auto closure = [&](uint64_t Set, uint64_t Eps) {
    for (;;) {
      uint64_t more = Set | ((Set & Eps) << 1);
      if (more == Set) return Set;
      Set = more;
    }
  };
  const size_t lastDot = Name.rfind('.');
  uint64_t cur = 1;
  size_t pos = 0;
  while (pos < Name.size()) {
    const size_t at = pos;
    const uint32_t c = NextChar(Name, pos);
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
        if (Tok[i] == fc) next |= uint64_t(1) << (i + 1);
      }
    }
    if (!next) return false;
    cur = next;
  }
  cur = closure(cur, stars | dosQm | dosDot);
  return (cur >> N) & 1;
}

// Whether text is all ASCII, eight bytes at a time.
bool IsAscii(std::string_view S) {
  const char* p = S.data();
  const size_t n = S.size();
  uint64_t any = 0;
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    uint64_t word;
    std::memcpy(&word, p + i, 8);
    any |= word;
  }
  for (; i < n; ++i)
    any |= static_cast<unsigned char>(p[i]);
  return !(any & 0x8080808080808080u);
}

// Eight ASCII bytes with their capital letters made small: a byte gets 0x20 added when it
// lies in 'A'..'Z'. No byte is above 0x7F, so the sums below never carry into the next byte.
inline uint64_t LowerWord(uint64_t Word) {
  const uint64_t fromA = Word + 0x3F3F3F3F3F3F3F3Fu;  // top bit: byte >= 'A'
  const uint64_t pastZ = Word + 0x2525252525252525u;  // top bit: byte > 'Z'
  return Word | (((fromA & ~pastZ) & 0x8080808080808080u) >> 2);
}

inline uint64_t LoadWord(const char* P) {
  uint64_t word;
  std::memcpy(&word, P, 8);
  return word;
}

// Case-insensitive equality of `Size` ASCII bytes at `A` and at `Lower`, which is already
// folded (the fixed text of a prepared pattern).
inline bool SameAsFolded(const char* A, const char* Lower, size_t Size) {
  if (Size >= 8) {
    // Whole words, the last one overlapping the one before it.
    for (size_t i = 0; i + 8 < Size; i += 8)
      if (LowerWord(LoadWord(A + i)) != LoadWord(Lower + i)) return false;
    return LowerWord(LoadWord(A + Size - 8)) == LoadWord(Lower + Size - 8);
  }
  for (size_t i = 0; i < Size; ++i) {
    const unsigned char x = static_cast<unsigned char>(A[i]);
    if (static_cast<unsigned char>(x >= 'A' && x <= 'Z' ? x + 32 : x) !=
        static_cast<unsigned char>(Lower[i]))
      return false;
  }
  return true;
}

// Case-insensitive equality of ASCII text: 1 or 0; -1 when either side is not all ASCII.
// A letter outside ASCII may fold to one inside it (the Kelvin sign to k) and takes another
// number of bytes, so no byte of such text can be compared on its own: the full rules decide.
int AsciiSameText(std::string_view A, std::string_view B) {
  if (!IsAscii(A) || !IsAscii(B)) return -1;
  if (A.size() != B.size()) return 0;
  for (size_t i = 0; i < A.size(); ++i) {
    unsigned char x = static_cast<unsigned char>(A[i]), y = static_cast<unsigned char>(B[i]);
    if (x != y && Fold(x) != Fold(y)) return 0;
  }
  return 1;
}

bool HasWildcard(std::string_view S) {
  return S.find_first_of("*?") != std::string_view::npos;
}

// The pattern as tokens of the automaton; `Tok` holds at least pattern.size() entries.
size_t Tokenize(std::string_view Pattern, uint32_t* Tok) {
  size_t n = 0;
  size_t i = 0;
  while (i < Pattern.size()) {
    char ch = Pattern[i];
    if (ch == '*') {
      Tok[n++] = (i + 1 < Pattern.size() && Pattern[i + 1] == '.') ? kDosStar : kStar;
      ++i;
    } else if (ch == '?') {
      Tok[n++] = kDosQm;
      ++i;
    } else if (ch == '.') {
      bool special = i + 1 == Pattern.size() || Pattern[i + 1] == '?' || Pattern[i + 1] == '*';
      Tok[n++] = special ? kDosDot : uint32_t('.');
      ++i;
    } else {
      Tok[n++] = Fold(NextChar(Pattern, i));
    }
  }
  return n;
}

// "*.ext": a name that ends in ".ext". -1 when the ASCII comparison cannot decide.
int MatchSuffix(std::string_view Tail, std::string_view Name) {
  if (!IsAscii(Tail) || !IsAscii(Name)) return -1;
  if (Name.size() < Tail.size()) return 0;
  return AsciiSameText(Name.substr(Name.size() - Tail.size()), Tail);
}

bool IsSuffixPattern(std::string_view Pattern) {
  return Pattern.size() >= 3 && Pattern[0] == '*' && Pattern[1] == '.' && Pattern.back() != '.' &&
         !HasWildcard(Pattern.substr(1));
}

// "*text": a star, then text without wildcards that does not end in a period (none of its
// periods is special): a name that ends in the text.
bool IsTailPattern(std::string_view Pattern) {
  return Pattern.size() >= 2 && Pattern[0] == '*' && Pattern.back() != '.' &&
         !HasWildcard(Pattern.substr(1));
}

bool IsExactPattern(std::string_view Pattern) {
  return !Pattern.empty() && Pattern.back() != '.' && !HasWildcard(Pattern);
}

// "abc*" or "abc*.*": the head, ASCII and without wildcards, when the pattern has one of
// these shapes. A head that ends in a period is no prefix (".*" would match the end of the
// name as well). After the head, "*.*" takes any rest: the star every run up to the last
// period, the dot that period or the end of the name, the last star what follows.
std::string_view PrefixHead(std::string_view Pattern) {
  std::string_view head;
  if (Pattern.size() >= 4 && Pattern.substr(Pattern.size() - 3) == "*.*")
    head = Pattern.substr(0, Pattern.size() - 3);
  else if (Pattern.size() >= 2 && Pattern.back() == '*')
    head = Pattern.substr(0, Pattern.size() - 1);
  if (head.empty() || head.back() == '.' || HasWildcard(head) || !IsAscii(head)) return {};
  return head;
}

// "*.text*": the text (without periods and wildcards, ASCII) with its period in front. The
// first star stops short of the last period, but the period of the text may be that one, so
// the pattern matches every name that holds ".text" anywhere.
std::string_view ContainedText(std::string_view Pattern) {
  if (Pattern.size() < 4 || Pattern.substr(0, 2) != "*." || Pattern.back() != '*') return {};
  const std::string_view text = Pattern.substr(2, Pattern.size() - 3);
  if (text.find_first_of("*?.") != std::string_view::npos || !IsAscii(text)) return {};
  return Pattern.substr(1, Pattern.size() - 2);
}

// "*.e?t", "*.k0?": a period, then ASCII text without periods or stars that has a question
// mark and does not begin with one (a "?" after the period would make that period match the
// end of the name as well). No period can follow the pattern's period, so it takes the last
// one of the name; each "?" takes one character of the extension or, in a run at the end,
// nothing at the end of the name.
std::string_view MaskedExtension(std::string_view Pattern) {
  if (Pattern.size() < 4 || Pattern.substr(0, 2) != "*.") return {};
  const std::string_view tail = Pattern.substr(2);
  if (tail.front() == '?' || tail.find('?') == std::string_view::npos ||
      tail.find_first_of("*.") != std::string_view::npos || !IsAscii(tail))
    return {};
  return tail;
}

// The extension of an ASCII name against a masked extension (folded).
bool MatchMaskedExtension(std::string_view Mask, std::string_view Name) {
  const size_t dot = Name.rfind('.');
  if (dot == std::string_view::npos) return false;
  const std::string_view ext = Name.substr(dot + 1);
  const size_t optional = Mask.size() - 1 - Mask.find_last_not_of('?');
  if (ext.size() > Mask.size() || ext.size() + optional < Mask.size()) return false;
  for (size_t i = 0; i < ext.size(); ++i)
    if (Mask[i] != '?' && Fold(static_cast<unsigned char>(ext[i])) != uint32_t(uint8_t(Mask[i])))
      return false;
  return true;
}

// The shapes of a prepared pattern for a name known to be ASCII, against the pattern's fixed
// text folded beforehand (and ASCII too): the same answers as the functions above.
bool AsciiSuffix(std::string_view LowerTail, std::string_view Name) {
  return Name.size() >= LowerTail.size() &&
         SameAsFolded(Name.data() + Name.size() - LowerTail.size(), LowerTail.data(),
                      LowerTail.size());
}

bool AsciiPrefix(std::string_view LowerHead, std::string_view Name) {
  return Name.size() >= LowerHead.size() &&
         SameAsFolded(Name.data(), LowerHead.data(), LowerHead.size());
}

bool AsciiExact(std::string_view Lower, std::string_view Name) {
  return Name.size() == Lower.size() && SameAsFolded(Name.data(), Lower.data(), Lower.size());
}

bool AsciiHolds(std::string_view LowerText, std::string_view Name) {
  if (Name.size() < LowerText.size()) return false;
  // The text of these patterns begins with its period: only a period may begin it.
  const char first = LowerText.front();
  for (size_t at = 0; at + LowerText.size() <= Name.size(); ++at) {
    const unsigned char c = static_cast<unsigned char>(Name[at]);
    if (static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c) != first) continue;
    if (SameAsFolded(Name.data() + at, LowerText.data(), LowerText.size())) return true;
  }
  return false;
}

}  // namespace

bool WinWildcardMatch(std::string_view Pattern, std::string_view Name) {
  if (Pattern == "*.*" || Pattern == "*") return true;
  // The common forms "*.ext" (a name that ends in ".ext") and a plain name.
  if (IsSuffixPattern(Pattern)) {
    int same = MatchSuffix(Pattern.substr(1), Name);
    if (same >= 0) return same == 1;
  } else if (IsExactPattern(Pattern)) {
    int same = AsciiSameText(Name, Pattern);
    if (same >= 0) return same == 1;
  }
  uint32_t inlineTok[kInline];
  unsigned char inlineA[kInline + 1], inlineB[kInline + 1];
  std::vector<uint32_t> heapTok;
  std::vector<unsigned char> heapA, heapB;
  uint32_t* tok = inlineTok;
  unsigned char* a = inlineA;
  unsigned char* b = inlineB;
  if (Pattern.size() > kInline) {  // never more tokens than bytes
    heapTok.resize(Pattern.size());
    heapA.resize(Pattern.size() + 1);
    heapB.resize(Pattern.size() + 1);
    tok = heapTok.data();
    a = heapA.data();
    b = heapB.data();
  }
  const size_t n = Tokenize(Pattern, tok);
  if (n < 64) return RunBits(tok, n, Name);
  return Run(tok, n, Name, a, b);
}

TWildcardMatcher::TWildcardMatcher(std::string_view Pattern) : Text_(Pattern) {
  if (Pattern == "*.*" || Pattern == "*") {
    Kind_ = TKind::All;
  } else if (IsSuffixPattern(Pattern) || IsTailPattern(Pattern)) {
    Kind_ = TKind::Suffix;
    Text_ = std::string(Pattern.substr(1));
  } else if (IsExactPattern(Pattern)) {
    Kind_ = TKind::Exact;
  } else if (const auto head = PrefixHead(Pattern); !head.empty()) {
    Kind_ = TKind::Prefix;
    Text_ = std::string(head);
  } else if (const auto text = ContainedText(Pattern); !text.empty()) {
    Kind_ = TKind::Contains;
    Text_ = std::string(text);
  } else if (const auto mask = MaskedExtension(Pattern); !mask.empty()) {
    Kind_ = TKind::MaskedExtension;
    Text_ = std::string(mask);
  }
  // Text outside ASCII is left to the full rules.
  if (Kind_ != TKind::All && !IsAscii(Text_)) Kind_ = TKind::General;
  // The fixed text folded once, so that only the name's bytes are folded per match.
  if (Kind_ != TKind::General && Kind_ != TKind::All)
    for (char& c : Text_)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  Tokens_.resize(Pattern.size());
  Tokens_.resize(Tokenize(Pattern, Tokens_.data()));
}

bool TWildcardMatcher::Match(std::string_view Name) const {
  if (Kind_ == TKind::All) return true;
  if (Kind_ != TKind::General && IsAscii(Name)) return MatchAsciiName(Name);
  return MatchByRules(Name);
}

bool TWildcardMatcher::MatchAsciiName(std::string_view Name) const {
  switch (Kind_) {
    case TKind::All:
      return true;
    case TKind::Suffix:
      return AsciiSuffix(Text_, Name);
    case TKind::Exact:
      return AsciiExact(Text_, Name);
    case TKind::Prefix:
      return AsciiPrefix(Text_, Name);
    case TKind::Contains:
      return AsciiHolds(Text_, Name);
    case TKind::MaskedExtension:
      return MatchMaskedExtension(Text_, Name);
    case TKind::General:
      break;
  }
  return MatchByRules(Name);
}

bool TWildcardMatcher::MatchByRules(std::string_view Name) const {
  const size_t n = Tokens_.size();
  if (n < 64) return RunBits(Tokens_.data(), n, Name);
  std::vector<unsigned char> a(n + 1), b(n + 1);
  return Run(Tokens_.data(), n, Name, a.data(), b.data());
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
  if (Name.empty() || !IsAscii(Name)) {
    for (uint32_t i = 0; i < Matchers_.size(); ++i)
      if ((!Wanted || Wanted[i]) && Matchers_[i].Match(Name)) Out.push_back(i);
    return;
  }
  // The name is ASCII: told once here, not asked again by every pattern tried.
  const auto tryOne = [&](uint32_t I) {
    if ((!Wanted || Wanted[I]) && Matchers_[I].MatchAsciiName(Name)) Out.push_back(I);
  };
  for (uint32_t i : ByLast_[Fold(static_cast<unsigned char>(Name.back()))])
    tryOne(i);
  for (uint32_t i : ByFirst_[Fold(static_cast<unsigned char>(Name.front()))])
    tryOne(i);
  for (uint32_t i : Others_)
    tryOne(i);
  if (Out.size() > 1) std::sort(Out.begin(), Out.end());
}

}  // namespace tidro
