/*
 * Pins down what WinWildcardMatch accepts, first by rule and then by cost. Each table row holds a
 * pattern with names it must match and names it must refuse; a question mark may stand for nothing
 * before a dot or at the end of the name, and a final dot demands a name without an extension. The
 * second test has no timer, so a matcher that backtracks would show up as a run that does not end.
 */
#include "platform/winwildcard.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tidro {
namespace {

struct TWildcardCase {
  std::string Pattern;
  std::vector<std::string> Matches;
  std::vector<std::string> DoesNotMatch;
};

TEST(WinWildcard, FollowsTheWindowsLongNameRules) {
  const std::vector<TWildcardCase> cases = {
      {"*.tmp", {"a.tmp", "A.TMP", "x.y.tmp", ".tmp"}, {"a.tmpx", "a.tmp.bak", "atmp"}},
      {"*.*", {"readme", "a.b", ".cfg", "x.y.z"}, {}},
      {"*", {"readme", "a.b", ".cfg"}, {}},
      {"*.", {"readme", "FILE"}, {"a.txt", ".cfg"}},
      {"file?.txt", {"file1.txt", "file.txt", "FILEx.TXT"}, {"file12.txt", "file.txt.bak"}},
      {"~*.*", {"~a.tmp", "~x", "~"}, {"a~.tmp"}},
      {"*.??$", {"setup.ex$", "a.b.cd$"}, {"setup.exe", "setup.ex"}},
      {"a?", {"ab", "a"}, {"abc", "a.b"}},
      {"file.", {"file"}, {"file.txt", "files"}},
      {"a.?", {"a", "a.b"}, {"a.bc", "ab"}},
      {"*bak", {"x.bak", "bak", "a.b.bak"}, {"bak.x"}},
      {"MÜLL*.TMP", {"müll1.tmp", "Müll.tmp"}, {"mull.tmp"}},
      {"", {""}, {"a"}},
  };
  for (const auto& c : cases) {
    for (const auto& n : c.Matches)
      EXPECT_TRUE(WinWildcardMatch(c.Pattern, n)) << c.Pattern << " should match " << n;
    for (const auto& n : c.DoesNotMatch)
      EXPECT_FALSE(WinWildcardMatch(c.Pattern, n)) << c.Pattern << " should not match " << n;
  }
}

TEST(WinWildcard, ManyStarsAgainstALongNameAnswerAtOnce) {
  // Backtracking would take about 40^30 steps here.
  std::string pattern;
  for (int i = 0; i < 30; ++i)
    pattern += "*a";
  pattern += "b";
  // The name holds no b, so the pattern's last letter can only fail, after every way of placing
  // the stars is ruled out.
  const std::string name(4000, 'a');
  EXPECT_FALSE(WinWildcardMatch(pattern, name));
  EXPECT_TRUE(WinWildcardMatch(pattern, name + "b"));
  // A pattern longer than the inline buffers.
  const std::string longPattern = std::string(300, '?') + "*.x";
  EXPECT_TRUE(WinWildcardMatch(longPattern, std::string(300, 'n') + ".x"));
  EXPECT_FALSE(WinWildcardMatch(longPattern, std::string(300, 'n') + ".y"));
}

}  // namespace
}  // namespace tidro
