#include "util/winwildcard.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/casefolding.h"

namespace tidro {
namespace {

// Names compare by the system's case tables, as in a program that has made its platform.
class TSystemCaseFolding : public ::testing::Environment {
 public:
  void SetUp() override { UseSystemCaseFolding(); }
};
const auto* const kSystemCaseFolding = ::testing::AddGlobalTestEnvironment(new TSystemCaseFolding);

struct TWildcardCase {
  std::string Pattern;
  std::vector<std::string> Matches;
  std::vector<std::string> DoesNotMatch;
};

const std::vector<TWildcardCase>& LongNameCases() {
  static const std::vector<TWildcardCase> cases = {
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
      // A star at the end only: the name's beginning decides.
      {"ab*", {"ab", "ABc", "ab.x", "ab\xE2\x82\xAC"}, {"a", "xab", "\xE2\x82\xAC"}},
      {"~$*", {"~$doc.docx", "~$"}, {"~doc"}},
      {"abc.*", {"abc", "abc.d", "ABC.de.f"}, {"abcd", "ab"}},
      {"K*",
       {"k1",
        "\xE2\x84\xAA"
        "1"},
       {"x"}},  // the Kelvin sign folds to k
      {"*.t\xC3\x96p", {"a.T\xC3\xB6P"}, {"a.top"}},
      // The defaults' shapes: the text after "*." anywhere in the name, a head before "*.*".
      {"*.~*", {"a.~b", "a.~", ".~", "x.~y.z", "a.b.~"}, {"a~b", "~a", "a.b~", "a.tmp."}},
      {"*.^*", {"a.^1", "A.B.^", "x.^y.z "}, {"a^.b", "^a"}},
      {"*.~K*",
       {"a.~k",
        "a.~\xE2\x84\xAA"
        "x"},
       {"a.k~"}},
      {"~*.*", {"~A.B.C", "~a.", "~ ", "~."}, {"a", ".~", " ~"}},
      {"a.b*.*", {"a.b", "A.Bc.d", "a.b."}, {"a.c", "ab"}},
      {"*.tmp", {"a b.tmp"}, {"a.tmp.", "a.tmp ", "a.tmp.."}},
      {"*log.txt", {"bootlog.txt", "LOG.TXT", "a.log.txt"}, {"log.txt.", "logatxt", "log.tx"}},
      {"*~", {"Makefile~", "~", "a.b~"}, {"a~.b", "~a"}},
      {"*.??$", {"A$.XY$", "\xE2\x84\xAA.kk$"}, {"a$", "ab.cde$", "a.b$.c"}},
      // A masked extension: it is the one after the last period; a question mark at its end
      // may take nothing, one before a letter may not.
      {"*.k0?", {"f1.k01", "F.K0", "a.b.k0x", ".k0"}, {"f.k012", "f.k", "f.k01.b", "k01", "f.k1"}},
      {"*.e?t", {"a.ext", "a.EXT", "x.y.eat"}, {"a.et", "a.ex", "a.exta", "a.ext.b", "aeat"}},
      {"*.b??", {"a.b", "a.bc", "a.bcd", "a.b.b"}, {"a.bcde", "a.c", "a.bc.d"}},
  };
  return cases;
}

TEST(WinWildcard, FollowsTheWindowsLongNameRules) {
#ifdef _WIN32
  GTEST_SKIP() << "letters beyond ASCII fold by the C library's tables here; Windows has its own";
#endif
  for (const auto& c : LongNameCases()) {
    for (const auto& n : c.Matches)
      EXPECT_TRUE(WinWildcardMatch(c.Pattern, n)) << c.Pattern << " should match " << n;
    for (const auto& n : c.DoesNotMatch)
      EXPECT_FALSE(WinWildcardMatch(c.Pattern, n)) << c.Pattern << " should not match " << n;
  }
}

TEST(WinWildcard, APreparedMatcherFollowsTheSameRules) {
#ifdef _WIN32
  GTEST_SKIP() << "letters beyond ASCII fold by the C library's tables here; Windows has its own";
#endif
  for (const auto& c : LongNameCases()) {
    const TWildcardMatcher matcher(c.Pattern);
    for (const auto& n : c.Matches)
      EXPECT_TRUE(matcher.Match(n)) << c.Pattern << " should match " << n;
    for (const auto& n : c.DoesNotMatch)
      EXPECT_FALSE(matcher.Match(n)) << c.Pattern << " should not match " << n;
  }
}

// Every pattern shape the prepared matchers treat on their own.
std::vector<std::string> SmallPatterns() {
  return {"*",      "*.*",   "*.a",        "*.ab",   "a*",        "ab*",         "a.*",
          "a.b*",   ".a*",   "ab",         "a.b",    "A",         "*a",          "a?",
          "?.*",    "*.",    "a.",         "*.a?",   "a*b*",      "\xC3\xA4*",   "a*.*",
          "b.a*.*", "*.a*",  "*.Ba*",      "*.a.b*", "*.??b",     "*.?a",        "\xE2\x84\xAA*.*",
          "*. *",   "a. ",   "*.b.",       " *.*",   "*\xC3\xA4", "*.\xC3\xA4*", "*a.b",
          "*b.",    "*.a.b", "* a",        "*B",     "*.a?b",     "*.a??",       "*.B?",
          "*.b?a?", "*. ?",  "*.\xC3\xA4?"};
}

// Every name of up to four characters over a small alphabet (a period, a space, case twins,
// a letter that folds from outside ASCII, one that folds to a letter outside ASCII).
std::vector<std::string> SmallNames() {
  const std::vector<std::string> alphabet = {"a", "B", "b", ".", " ", "\xC3\x84", "\xE2\x84\xAA"};
  std::vector<std::string> names = {""};
  for (size_t len = 0, from = 0; len < 4; ++len) {
    const size_t to = names.size();
    for (size_t i = from; i < to; ++i)
      for (const auto& c : alphabet)
        names.push_back(names[i] + c);
    from = to;
  }
  return names;
}

TEST(WinWildcard, APreparedMatcherAgreesOnEverySmallName) {
  // Every pattern shape the prepared matcher treats on its own, against every name of up to
  // four characters over a small alphabet (a period, case twins, a letter that folds from
  // outside ASCII).
  const std::vector<std::string> patterns = SmallPatterns();
  const std::vector<std::string> names = SmallNames();
  for (const auto& p : patterns) {
    const TWildcardMatcher matcher(p);
    for (const auto& n : names)
      ASSERT_EQ(matcher.Match(n), WinWildcardMatch(p, n)) << p << " against " << n;
  }
}

TEST(WinWildcard, APatternSetFindsExactlyTheMatchingPatterns) {
  // The set against each pattern on its own, with every pattern wanted and with every other.
  std::vector<std::string> patterns = SmallPatterns();
  for (const auto& c : LongNameCases())
    patterns.push_back(c.Pattern);
  const TWildcardSet set(patterns);
  std::vector<uint8_t> everyOther(patterns.size());
  for (size_t i = 0; i < patterns.size(); i += 2)
    everyOther[i] = 1;
  std::vector<std::string> names = SmallNames();
  for (const auto& c : LongNameCases()) {
    names.insert(names.end(), c.Matches.begin(), c.Matches.end());
    names.insert(names.end(), c.DoesNotMatch.begin(), c.DoesNotMatch.end());
  }
  std::vector<uint32_t> found;
  for (const auto& n : names) {
    std::vector<uint32_t> all, some;
    for (uint32_t i = 0; i < patterns.size(); ++i) {
      if (!WinWildcardMatch(patterns[i], n)) continue;
      all.push_back(i);
      if (everyOther[i]) some.push_back(i);
    }
    set.Match(n, nullptr, found);
    ASSERT_EQ(found, all) << n;
    set.Match(n, everyOther.data(), found);
    ASSERT_EQ(found, some) << n;
  }
}

// Names long enough to be compared eight bytes at a time: one byte changed into its twin 0x20
// away, at every place of the name and of the pattern's fixed text. A letter's twin is the
// same letter; the twins of '@', '[', '^' and '_' ('`', '{', '~', DEL) stand beside the
// letters and are other characters.
TEST(WinWildcard, LongNamesCompareEveryByteWithoutRegardToCaseOfLettersOnly) {
  struct TTwin {
    char From, To;
    bool Same;
  } twins[] = {{'a', 'A', true},  {'Z', 'z', true},  {'m', 'M', true},     {'@', '`', false},
               {'[', '{', false}, {'^', '~', false}, {'_', '\x7F', false}, {'0', '\x10', false}};
  for (const size_t length : {7u, 8u, 9u, 15u, 16u, 17u, 25u}) {
    for (const TTwin& twin : twins) {
      std::string text;
      for (size_t i = 0; i < length; ++i)
        text += "Qx3r_k9"[i % 7];
      for (size_t at = 0; at < length; ++at) {
        std::string plain = text, changed = text;
        plain[at] = twin.From;
        changed[at] = twin.To;
        struct TShape {
          std::string Pattern, Name;
        } shapes[] = {
            {plain, changed},                            // a plain name
            {"*" + plain, "lead." + changed},            // "*text"
            {"*." + plain, "x.y." + changed},            // "*.ext"
            {plain + "*", changed + ".tail"},            // "head*"
            {plain + "*.*", changed + ".b.c"},           // "head*.*"
            {"*." + plain + "*", "a." + changed + "z"},  // "*.text*"
            {changed, plain},                            // the other way round
        };
        for (const TShape& shape : shapes) {
          const TWildcardMatcher matcher(shape.Pattern);
          EXPECT_EQ(matcher.Match(shape.Name), twin.Same)
              << shape.Pattern << " against " << shape.Name;
          EXPECT_EQ(WinWildcardMatch(shape.Pattern, shape.Name), twin.Same)
              << shape.Pattern << " against " << shape.Name;
          // The same name with a byte outside ASCII after it goes by the full rules.
          const TWildcardMatcher withTail(shape.Pattern + "\xC3\xA4");
          EXPECT_EQ(withTail.Match(shape.Name + "\xC3\x84"), twin.Same)
              << shape.Pattern << " against " << shape.Name << " (not ASCII)";
        }
      }
    }
  }
}

// Letters whose case forms take other numbers of bytes (the Kelvin sign and k, capital and
// small sharp s, capital I with a dot and i): whether two of them are the same letter is one
// answer, wherever the letter stands in the pattern, whichever of the two is in the pattern
// and which in the name, for the prepared matcher, the pattern set and the one-off match.
TEST(WinWildcard, ALetterFoldsTheSameWayInEveryPlaceAndBothDirections) {
  struct TPair {
    std::string A, B;
  };
  const TPair pairs[] = {{"\u212A", "k"},  // KELVIN SIGN, k
                         {"\u212A", "K"},
                         {"\u1E9E", "\u00DF"},   // capital and small sharp s
                         {"\u0130", "i"},        // capital I with a dot above, i
                         {"\u00C9", "\u00E9"}};  // É, é: the same letter everywhere
  // Each shape with X for the letter in the pattern and the name it should then match.
  struct TShape {
    std::string Pattern, Name;
  };
  const TShape shapes[] = {{"?X.tmp", "aX.tmp"}, {"*.X", "a.X"},       {"X", "X"},
                           {"X*", "Xyz"},        {"*X", "abX"},        {"*.X*", "a.Xb"},
                           {"aX.*", "aX.b"},     {"X*.tmp", "X1.tmp"}, {"*X*", "aXb"}};
  auto put = [](std::string text, const std::string& letter) {
    for (size_t at; (at = text.find('X')) != std::string::npos;)
      text.replace(at, 1, letter);
    return text;
  };
  for (const TPair& p : pairs) {
    std::vector<bool> answers;
    for (const TShape& shape : shapes) {
      for (const auto& [inPattern, inName] : {std::pair{p.A, p.B}, std::pair{p.B, p.A}}) {
        const std::string pattern = put(shape.Pattern, inPattern), name = put(shape.Name, inName);
        const bool once = WinWildcardMatch(pattern, name);
        EXPECT_EQ(TWildcardMatcher(pattern).Match(name), once) << pattern << " / " << name;
        std::vector<uint32_t> found;
        TWildcardSet({pattern}).Match(name, nullptr, found);
        EXPECT_EQ(!found.empty(), once) << pattern << " / " << name;
        answers.push_back(once);
      }
    }
    for (size_t i = 1; i < answers.size(); ++i)
      EXPECT_EQ(answers[i], answers[0]) << p.A << " and " << p.B << ": shape " << i / 2;
  }
  EXPECT_TRUE(WinWildcardMatch("*.\u00C9", "a.\u00E9"));
}

TEST(WinWildcard, ManyStarsAgainstALongNameAnswerAtOnce) {
  // Backtracking would take about 40^30 steps here.
  std::string pattern;
  for (int i = 0; i < 30; ++i)
    pattern += "*a";
  pattern += "b";
  const std::string name(4000, 'a');
  EXPECT_FALSE(WinWildcardMatch(pattern, name));
  EXPECT_TRUE(WinWildcardMatch(pattern, name + "b"));
  // A pattern longer than the inline buffers.
  const std::string longPattern = std::string(300, '?') + "*.x";
  EXPECT_TRUE(WinWildcardMatch(longPattern, std::string(300, 'n') + ".x"));
  EXPECT_FALSE(WinWildcardMatch(longPattern, std::string(300, 'n') + ".y"));
  EXPECT_TRUE(TWildcardMatcher(longPattern).Match(std::string(300, 'n') + ".x"));
  EXPECT_FALSE(TWildcardMatcher(pattern).Match(name));
}

}  // namespace
}  // namespace tidro
