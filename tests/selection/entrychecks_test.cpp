/*
 * Tests the checks behind two kinds of typed entry, a file specification and a full path, plus the
 * per-key filters. Each table row pairs raw input with the expected cleaned text, status and OK
 * state, and the loops compare these with the returned TEntryCheck. The full-path test supplies
 * its own existence callback and records what it is asked, which shows which inputs reach a lookup
 * at all.
 */
#include "selection/entrychecks.h"

#include <gtest/gtest.h>

#include <set>
#include <string_view>

namespace tidro {
namespace {

struct TSpecCase {
  const char* Typed;
  const char* Text;  // after cleaning
  const char* Status;
  bool Ok;
};

TEST(EntryChecks, SpecificationStatusAndOk) {
  // Status and OK vary independently: "abc." gets a message and still enables OK, while "abc" gets
  // one and disables it. Cleaning happens before judging, so a"/<>|b.c loses five characters and
  // is judged as ab.c.
  const TSpecCase cases[] = {
      {"*.tmp", "*.tmp", "", true},
      {"setup.log", "setup.log", kStatExactName, true},
      {"*.*", "*.*", kStatMatchesAll, true},
      {"abc", "abc", kStatMustEnterExtension, false},
      {"abc.", "abc.", kStatNoExtension, true},
      {".tmp", ".tmp", kStatMustEnterFilename, false},
      {"", "", kStatMustEnterFilename, false},
      {".", ".", kStatMustEnterFilename, false},
      {"*.html", "*.html", kStatLongExtension, true},
      {"~*.*", "~*.*", kStatStarInBoth, true},
      {"a?c.t?p", "a?c.t?p", "", true},
      {"abc.t*", "abc.t*", "", true},
      {"C:\\x.tmp", "Cx.tmp", kStatExactName, true},
      {"a\"/<>|b.c", "ab.c", kStatExactName, true},
      // The name is split at the last period; OK looks at the first one.
      {".a.tmp", ".a.tmp", kStatExactName, false},
      {"a.b.html", "a.b.html", kStatLongExtension, true},
      // The extension length counts characters, not bytes.
      {"x.\xC3\xA9\xC3\xA9\xC3\xA9", "x.\xC3\xA9\xC3\xA9\xC3\xA9", kStatExactName, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Typed);
    const TEntryCheck r = CheckSpec(c.Typed);
    EXPECT_EQ(r.Text, c.Text);
    // One side must be a std::string, since comparing two const char* would compare addresses
    // instead of characters.
    EXPECT_EQ(r.Changed, std::string(c.Typed) != c.Text);
    EXPECT_EQ(r.Status, c.Status);
    EXPECT_EQ(r.OkEnabled, c.Ok);
  }
}

TEST(EntryChecks, FullPathStatusAndOk) {
  std::set<std::string> asked;
  // Captures the set by reference so that lookups made inside CheckFullPath can be inspected after
  // the loop.
  const auto exists = [&asked](const std::string& Path) {
    asked.insert(Path);
    return Path == "C:\\data\\keep.dat";
  };
  struct TCase {
    const char* Typed;
    const char* Text;
    const char* Status;
    bool Ok;
  } const cases[] = {
      {"C:\\data\\keep.dat", "C:\\data\\keep.dat", kStatFileExists, true},
      {"C:\\data\\gone.dat", "C:\\data\\gone.dat", kStatFileDoesNotExist, true},
      {"data\\keep.dat", "data\\keep.dat", kStatEnterFullPath, false},
      {"", "", kStatEnterFullPath, false},
      {"C:", "C:", kStatEnterFullPath, false},
      {"C:data", "C:data", kStatEnterFullPath, false},
      {"\\\\srv\\x", "\\\\srv\\x", kStatEnterFullPath, false},
      {"C:\\a*b?<c>|\"d", "C:\\abcd", kStatFileDoesNotExist, true},
  };
  // The last row shows the order: six characters are stripped first, and the callback then sees
  // C:\abcd.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Typed);
    const TEntryCheck r = CheckFullPath(c.Typed, exists);
    EXPECT_EQ(r.Text, c.Text);
    EXPECT_EQ(r.Changed, std::string(c.Typed) != c.Text);
    EXPECT_EQ(r.Status, c.Status);
    EXPECT_EQ(r.OkEnabled, c.Ok);
  }
  // Only texts in full-path form are looked up.
  EXPECT_EQ(asked, (std::set<std::string>{"C:\\data\\keep.dat", "C:\\data\\gone.dat", "C:\\abcd"}));
}

TEST(EntryChecks, KeyFiltersAndModes) {
  for (char32_t c : std::u32string_view(U"\"/:<>\\|"))
    EXPECT_TRUE(SpecKeyFiltered(c)) << char(c);
  for (char32_t c : std::u32string_view(U"*?.aZ9 ~_\u00e9"))
    EXPECT_FALSE(SpecKeyFiltered(c)) << char(c);
  for (char32_t c : std::u32string_view(U"\"*<>?|"))
    EXPECT_TRUE(FullPathKeyFiltered(c)) << char(c);
  // Colon and backslash are accepted here but filtered for a specification, because a full path
  // cannot be typed without them.
  for (char32_t c : std::u32string_view(U":\\/.a \u00e9"))
    EXPECT_FALSE(FullPathKeyFiltered(c)) << char(c);
  EXPECT_TRUE(IsFullPathProtection("C:\\data\\keep.dat"));
  // A colon beyond the second position is enough here, although matching a protection as a full
  // path demands it there.
  EXPECT_TRUE(IsFullPathProtection("odd:name"));
  EXPECT_FALSE(IsFullPathProtection("keep.dat"));
}

}  // namespace
}  // namespace tidro
