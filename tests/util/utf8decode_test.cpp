// Decoding one UTF-8 character: what the matcher, the comparisons and the name escaping
// count as one character.
#include <gtest/gtest.h>

#include <string>

#include "util/textutil.h"

namespace tidro {
namespace {

struct TDecodeCase {
  std::string Text;
  size_t From;
  char32_t CodePoint;
  size_t Next;
};

TEST(NextUtf8Char, WholeSequencesDecodeAndEveryOtherByteStandsAlone) {
  const TDecodeCase cases[] = {
      {"a", 0, U'a', 1},
      {"\x7f", 0, 0x7F, 1},
      {"\xc3\xa9t\xc3\xa9", 0, U'\u00e9', 2},  // é
      {"\xc3\xa9t\xc3\xa9", 3, U'\u00e9', 5},
      {"\xe2\x82\xac", 0, U'\u20ac', 3},  // euro sign
      {"\xf0\x9f\x98\x80", 0, U'\U0001f600', 4},
      {"\xf4\x8f\xbf\xbf", 0, 0x10FFFF, 4},  // the last code point
      // A byte that starts no sequence is a character of its own: 0x110000 + the byte.
      {"\xa9", 0, 0x1100A9, 1},              // a stray continuation byte
      {"\xe9t\xe9", 0, 0x1100E9, 1},         // Latin-1 text
      {"\xe2\x82", 0, 0x1100E2, 1},          // cut off at the end
      {"\xe2\x82z", 0, 0x1100E2, 1},         // cut off by a plain character
      {"\xc0\xaf", 0, 0x1100C0, 1},          // overlong "/"
      {"\xe0\x80\xaf", 0, 0x1100E0, 1},      // overlong "/" in three bytes
      {"\xf0\x82\x82\xac", 0, 0x1100F0, 1},  // overlong euro sign
      {"\xed\xa0\x80", 0, 0x1100ED, 1},      // a surrogate
      {"\xf4\x90\x80\x80", 0, 0x1100F4, 1},  // past U+10FFFF
      {"\xf8\x88\x80\x80\x80", 0, 0x1100F8, 1},
      {"\xff", 0, 0x1100FF, 1},
  };
  for (const auto& c : cases) {
    size_t i = c.From;
    EXPECT_EQ(static_cast<uint32_t>(NextUtf8Char(c.Text, i)), static_cast<uint32_t>(c.CodePoint))
        << testing::PrintToString(c.Text) << " at " << c.From;
    EXPECT_EQ(i, c.Next) << testing::PrintToString(c.Text) << " at " << c.From;
  }
}

}  // namespace
}  // namespace tidro
