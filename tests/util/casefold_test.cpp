#include "util/casefold.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/casefolding.h"
#include "platform/platform.h"
#include "util/textutil.h"
#include "util/winwildcard.h"

namespace tidro {
namespace {

char32_t FoldNothing(char32_t C) {
  return C;
}
char32_t FoldToX(char32_t) {
  return U'x';
}

// Puts the system's tables back whatever a test handed over, for the tests that follow.
struct TSystemFoldingAfter {
  ~TSystemFoldingAfter() { UseSystemCaseFolding(); }
};

TEST(CaseFolding, TheCoreFoldsByWhatItWasHandedAndKeepsWhatWasLeftOut) {
  TSystemFoldingAfter restore;
  UseCaseFolding({FoldNothing, FoldToX});
  EXPECT_EQ(LowerCaseOf(U'\u00C9'), U'\u00C9');
  EXPECT_EQ(UserLowerCaseOf(U'\u00C9'), U'x');
  // An empty member keeps the folding that was there.
  UseCaseFolding({FoldToX, nullptr});
  EXPECT_EQ(LowerCaseOf(U'\u00C9'), U'x');
  EXPECT_EQ(UserLowerCaseOf(U'\u00C9'), U'x');
}

// The core has no tables of its own: the backend hands the system's over when it is made, so
// that a program that makes its platform compares every letter, not only A to Z.
TEST(CaseFolding, MakingTheSystemBackendHandsItsTablesToTheCore) {
  TSystemFoldingAfter restore;
  UseCaseFolding({FoldNothing, FoldNothing});
  ASSERT_FALSE(WinWildcardMatch("\u00C9T\u00C9.*", "\u00E9t\u00E9.tmp"));
  const auto platform = CreateSystemPlatform(std::vector<std::pair<char, std::string>>{});
  ASSERT_NE(platform, nullptr);
  struct TCase {
    char32_t Letter, Lower;
  };
  for (const TCase& c : {TCase{U'\u00C9', U'\u00E9'}, TCase{U'\u0394', U'\u03B4'},
                         TCase{U'\u0416', U'\u0436'}, TCase{U'\u00E9', U'\u00E9'}})
    EXPECT_EQ(LowerCaseOf(c.Letter), c.Lower) << std::hex << uint32_t(c.Letter);
  EXPECT_TRUE(WinWildcardMatch("\u00C9T\u00C9.*", "\u00E9t\u00E9.tmp"));
}

}  // namespace
}  // namespace tidro
