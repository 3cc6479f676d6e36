// The escaped form in which names and paths reach logs, the count list and the terminal.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "util/textutil.h"

namespace tidro {
namespace {

struct TEscapeCase {
  std::string Name;
  std::string Shown;
};

TEST(NameEscape, ControlCharactersAndInvalidBytesBecomeHexEscapes) {
  const TEscapeCase cases[] = {
      {"C:\\Temp\\a.tmp", "C:\\Temp\\a.tmp"},
      {"", ""},
      // A terminal title and a cleared screen.
      {"C:\\h\\\x1b]0;pwned\x07\x1b[2Jz.tmp", "C:\\h\\\\\\x1b]0;pwned\\x07\\x1b[2Jz.tmp"},
      {"C:\\h\\a\r\nb.tmp", "C:\\h\\a\\x0d\\x0ab.tmp"},
      {"tab\tname.tmp", "tab\\x09name.tmp"},
      {"del\x7f.tmp", "del\\x7f.tmp"},
      {"nul\x01\x1f.tmp", "nul\\x01\\x1f.tmp"},
      // C1 controls: U+0080, U+009B (CSI), U+009F; every byte of them is escaped.
      {"c1\xc2\x80\xc2\x9b"
       "2J\xc2\x9f.tmp",
       "c1\\xc2\\x80\\xc2\\x9b2J\\xc2\\x9f.tmp"},
      // Invalid UTF-8: stray bytes, a cut sequence, an overlong form, a surrogate.
      {"\xff\xfe bad.tmp", "\\xff\\xfe bad.tmp"},
      {"cut\xe2\x82", "cut\\xe2\\x82"},
      {"over\xc0\xaf", "over\\xc0\\xaf"},
      {"sur\xed\xa0\x80", "sur\\xed\\xa0\\x80"},
      // Printable characters beyond ASCII stay: no-break space, accents, CJK, markup.
      {"nbsp\xc2\xa0\xc3\xa9\xe6\x97\xa5.tmp", "nbsp\xc2\xa0\xc3\xa9\xe6\x97\xa5.tmp"},
      {"C:\\h\\<b>bold</b>.tmp", "C:\\h\\<b>bold</b>.tmp"},
      {"<img src=\"file:///dev/zero\">.tmp", "<img src=\"file:///dev/zero\">.tmp"},
      // A backslash is doubled only where what follows could be read as an escape.
      {"C:\\x1b\\a.tmp", "C:\\\\x1b\\a.tmp"},
      {"C:\\xA0", "C:\\\\xA0"},
      {"C:\\xyz\\x1", "C:\\xyz\\x1"},
      {"C:\\new\\temp\\read", "C:\\new\\temp\\read"},
      {"a\\\\b", "a\\\\\\b"},
      {"C:\\", "C:\\"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(EscapeName(c.Name), c.Shown) << c.Shown;
    EXPECT_EQ(UnescapeName(c.Shown), c.Name) << c.Shown;
  }
}

TEST(NameEscape, UnescapeReadsWhatAPersonMightType) {
  const TEscapeCase cases[] = {
      {"\x1b", "\\x1B"}, {"\\X1B", "\\X1B"}, {"\\q", "\\q"},     {"\\", "\\"},
      {"\\x4", "\\x4"},  {"\\", "\\\\"},     {"\\\\", "\\\\\\"}, {"a\\x", "a\\x"},
      {"\\g0", "\\g0"},  {"\xff", "\\xfF"},  {"x1b", "x1b"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(UnescapeName(c.Shown), c.Name) << c.Shown;
}

// Every string of up to four characters from an alphabet that holds the hard parts: the
// escaped form is one line of valid UTF-8 without a control character, and gives the name
// back.
TEST(NameEscape, EverySmallNameComesBackAndShowsNoControlCharacter) {
  const std::vector<std::string> alphabet = {"\\", "x",    "1",    "b",    "q",       "\x1b",
                                             "\n", "\xc2", "\x9b", "\xff", "\xc2\x9b"};
  std::vector<std::string> names = {""};
  std::vector<std::string> level = {""};
  for (int length = 1; length <= 4; ++length) {
    std::vector<std::string> longer;
    for (const auto& name : level)
      for (const auto& a : alphabet)
        longer.push_back(name + a);
    names.insert(names.end(), longer.begin(), longer.end());
    level = std::move(longer);
  }
  ASSERT_EQ(names.size(), 1u + 11u + 121u + 1331u + 14641u);
  for (const auto& name : names) {
    const std::string shown = EscapeName(name);
    ASSERT_EQ(UnescapeName(shown), name) << shown;
    ASSERT_TRUE(IsValidUtf8(shown)) << shown;
    for (unsigned char c : shown)
      ASSERT_TRUE(c >= 0x20 && c < 0x7f) << shown;  // the alphabet's printable part is ASCII
  }
}

TEST(NameEscape, ControlsOfAMessageAreShownAndItsLinesKept) {
  const TEscapeCase cases[] = {
      {"line one\r\nline two\n", "line one\r\nline two\n"},
      {"a\rb", "a\\x0db"},
      {"\tindented", "\tindented"},
      {"C:\\x1b stays as written", "C:\\x1b stays as written"},
      {"\x1b[2J\x07", "\\x1b[2J\\x07"},
      {"bad \xff and \xc2\x9b", "bad \\xff and \\xc2\\x9b"},
      {"caf\xc3\xa9", "caf\xc3\xa9"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(EscapeControls(c.Name), c.Shown) << c.Shown;
}

}  // namespace
}  // namespace tidro
