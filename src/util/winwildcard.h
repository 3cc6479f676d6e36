// The wildcard rules of the Windows directory search for long names.
//
// Names and patterns are UTF-8 and compared without regard to case. Before matching, the
// pattern is rewritten the way the Windows file search does it:
//   - the whole pattern "*.*" becomes "*" (every name, with or without a period);
//   - every "?" becomes a question mark that matches one character other than a period, or
//     nothing when the name has reached a period or its end ("file?.txt" matches file.txt
//     and file1.txt, not file12.txt; a trailing "?" may match nothing);
//   - a "*" followed by "." becomes a star that never swallows the last period of the name
//     ("*.tmp" matches x.y.tmp, not a.tmp.bak);
//   - a "." followed by "?" or "*", or at the end of the pattern, becomes a dot that matches
//     a period or the end of the name ("*." matches names without a period; "~*.*" matches
//     ~x; "*.??$" matches setup.ex$ but not setup.exe);
//   - any other "*" matches any run of characters, any other character itself.
// Matching runs over the set of reachable pattern positions, so it takes time in
// proportion to pattern length times name length, never more.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tidro {

bool WinWildcardMatch(std::string_view Pattern, std::string_view Name);

// One pattern prepared once for many names, with the same answers as WinWildcardMatch. The
// common shapes ("*.ext", "*text", "prefix*", "prefix*.*", "*.text*", "*.e?t", a plain name,
// "*") compare bytes directly while the name is ASCII; immutable, so one matcher may be used
// from any thread.
class TWildcardMatcher {
 public:
  explicit TWildcardMatcher(std::string_view Pattern);
  bool Match(std::string_view Name) const;
  // The same answer for a name the caller knows to be all ASCII (it is not checked again).
  bool MatchAsciiName(std::string_view Name) const;
  // The folded character that every matching name begins (ends) with; 0 when the pattern
  // begins (ends) with a wildcard.
  uint32_t FirstChar() const;
  uint32_t LastChar() const;

 private:
  enum class TKind { General, All, Suffix, Prefix, Contains, Exact, MaskedExtension };
  // The automaton over the tokens: any name, any pattern.
  bool MatchByRules(std::string_view Name) const;

  TKind Kind_ = TKind::General;
  std::string Text_;  // the fixed part of the common shapes, folded
  std::vector<uint32_t> Tokens_;
};

// Several patterns prepared once for many names. Each name is looked up by its first and
// last character instead of being tried against every pattern; patterns that begin and end
// with a wildcard are tried against every name. Immutable, so it may be used from any thread.
class TWildcardSet {
 public:
  explicit TWildcardSet(const std::vector<std::string>& Patterns);
  // Puts into Out (emptied first) the indices of the patterns that match Name, ascending.
  // Wanted (when given) holds one flag per pattern: patterns whose flag is 0 are not tried.
  void Match(std::string_view Name, const uint8_t* Wanted, std::vector<uint32_t>& Out) const;
  size_t Size() const { return Matchers_.size(); }

 private:
  static constexpr size_t kKeys = 128;
  std::vector<TWildcardMatcher> Matchers_;
  // Patterns by the ASCII character every matching name ends with, by the one it begins
  // with (among those that end with a wildcard), and those that fit neither.
  std::vector<std::vector<uint32_t>> ByLast_, ByFirst_;
  std::vector<uint32_t> Others_;
};

}  // namespace tidro
