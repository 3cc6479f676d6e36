/*
 * Checks how file names are matched against wildcard specifications and how protections spare a
 * file by its long name, short name or full path. A slow but simple recursive matcher serves as
 * reference: MatchSpec must agree with it on all short strings of two small alphabets, and a table
 * of fixed cases holds both to the same answers. The protection tests run against a stub platform,
 * which supplies short names and counts the queries for them, and finally against the fake backend
 * on a sandbox drive.
 */
#include "selection/protectionmatcher.h"

#include <gtest/gtest.h>

#include <clocale>
#include <filesystem>
#include <string>
#include <vector>

#include "junktypes/junkfileobj.h"
#include "platform/fake/fakeplatform.h"
#include "stubplatform.h"
#include "support/sandbox.h"
#include "util/textutil.h"

namespace tidro {
namespace {

// ---- A plain recursive matcher to compare with ---------------------------------------------

std::vector<std::string> SplitChars(const std::string& s) {
  // Cuts a string into characters, so that ? can stand for a whole é. A byte that begins no valid
  // UTF-8 sequence becomes an element of its own, and no input is rejected.
  std::vector<std::string> out;
  for (size_t i = 0; i < s.size();) {
    size_t len = 1;
    // The cast matters where char is signed: bytes from 0x80 up would be negative there and never
    // pass the test.
    if (static_cast<unsigned char>(s[i]) >= 0x80)
      for (size_t l = 2; l <= 4 && i + l <= s.size(); ++l)
        if (IsValidUtf8(s.substr(i, l))) {
          // The shortest valid length wins. Trying on would take éé, which is valid as four bytes,
          // for one character.
          len = l;
          break;
        }
    out.push_back(s.substr(i, len));
    i += len;
  }
  return out;
}

bool RefMatch(const std::vector<std::string>& n, size_t i, const std::vector<std::string>& s,
              size_t j) {
  // A used-up specification matches only a used-up name, which is why *.tmp does not match
  // report.tmp.bak.
  if (j == s.size()) return i == n.size();
  if (s[j] == "*") {
    // The star tries each possible end, including the end of the name, so it can also stand for
    // nothing. It is handled before the check for a used-up name for the same reason.
    for (size_t k = i; k <= n.size(); ++k)
      if (RefMatch(n, k, s, j + 1)) return true;
    return false;
  }
  if (i == n.size()) return false;
  if (s[j] == "?" || s[j] == n[i]) return RefMatch(n, i + 1, s, j + 1);
  return false;
}

std::vector<std::string> RefPrepareName(std::string name) {
  if (name.find('.') == std::string::npos) name += '.';
  return SplitChars(UpperAZ(name));
}

bool RefMatchSpec(const std::string& name, const std::string& spec) {
  return RefMatch(RefPrepareName(name), 0, SplitChars(UpperAZ(spec)), 0);
}

void AllStrings(const std::vector<std::string>& alphabet, size_t maxLen,
                std::vector<std::string>& out) {
  out.assign(1, "");
  size_t from = 0;
  for (size_t len = 1; len <= maxLen; ++len) {
    // The end is fixed before the loop because out grows inside it. The strings between from and
    // to are those of the previous length, and each is extended by each letter of the alphabet.
    const size_t to = out.size();
    for (size_t i = from; i < to; ++i)
      for (const auto& c : alphabet)
        out.push_back(out[i] + c);
    from = to;
  }
}

TEST(MatchSpec, AgreesWithRecursiveMatcherOnAllSmallCases) {
  std::vector<std::string> names, specs;
  // "\xE9" and "\xA9" alone are bytes that start no UTF-8 sequence.
  AllStrings({"a", "B", ".", "é", "\xE9"}, 4, names);
  // With lengths from 0 to 4 this makes 1555 specifications against 781 names, over 1.2 million
  // pairs.
  AllStrings({"b", ".", "*", "?", "é", "\xA9"}, 4, specs);
  // Prepared once per string, so the splitting is not repeated for each pair.
  std::vector<std::vector<std::string>> refNames, refSpecs;
  for (const auto& name : names)
    refNames.push_back(RefPrepareName(name));
  for (const auto& spec : specs)
    refSpecs.push_back(SplitChars(UpperAZ(spec)));
  // Counts all disagreements, but the condition below reports just the first five, so a broken
  // matcher does not flood the output.
  int mismatches = 0;
  for (size_t i = 0; i < names.size(); ++i)
    for (size_t j = 0; j < specs.size(); ++j)
      if (MatchSpec(names[i], specs[j]) != RefMatch(refNames[i], 0, refSpecs[j], 0) &&
          ++mismatches <= 5)
        ADD_FAILURE() << "name '" << names[i] << "' spec '" << specs[j] << "'";
  EXPECT_EQ(mismatches, 0);
}

// ---- The documented cases ------------------------------------------------------------------

struct MatchCase {
  const char* Name;
  const char* Spec;
  bool Matches;
};

class MatchSpecCases : public testing::TestWithParam<MatchCase> {};

TEST_P(MatchSpecCases, MatchesAsDocumented) {
  const auto& c = GetParam();
  EXPECT_EQ(MatchSpec(c.Name, c.Spec), c.Matches) << c.Name << " vs " << c.Spec;
  // Holds the reference to the same table, so that its agreement with MatchSpec in the exhaustive
  // test means something.
  EXPECT_EQ(RefMatchSpec(c.Name, c.Spec), c.Matches) << "reference: " << c.Name;
}

INSTANTIATE_TEST_SUITE_P(
    Table, MatchSpecCases,
    testing::Values(
        MatchCase{"report.TMP", "*.tmp", true}, MatchCase{"report.tmp.bak", "*.tmp", false},
        MatchCase{"README", "*.*", true}, MatchCase{"README", "*.", true},
        MatchCase{"README.TXT", "*.", false}, MatchCase{"chklist.", "*.", true},
        MatchCase{"README", "README", false}, MatchCase{"README", "README.", true},
        MatchCase{"readme", "README.*", true}, MatchCase{"name.txt", "name.*", true},
        MatchCase{"setup.ex$", "*.??$", true}, MatchCase{"a.b$", "*.??$", false},
        MatchCase{"fileA._dd", "file????._dd", false},
        MatchCase{"fileABCD._dd", "file????._dd", true}, MatchCase{"ÉTÉ.TXT", "été.txt", false},
        MatchCase{"été.TXT", "été.txt", true}, MatchCase{"ÉTÉ.TXT", "?T?.TXT", true},
        MatchCase{"~desktop.ini", "~desktop.*", true}, MatchCase{"x.tmp", "*.tm", false},
        MatchCase{"abc", "abc?", true}, MatchCase{"", "*", true}, MatchCase{"", "?", true},
        MatchCase{"", "??", false}));

TEST(MatchSpec, ManyStarsAgainstALongNameAnswers) {
  // A matcher that goes back over each star in turn would need an astronomical number of steps for
  // the failing cases here; this test ends only if MatchSpec avoids that.
  std::string longName(3000, 'a');
  std::string stars(200, '*');
  EXPECT_TRUE(MatchSpec(longName + ".txt", stars + ".TXT"));
  EXPECT_FALSE(MatchSpec(longName + ".txt", stars + "b"));
  std::string alternating;  // the classic worst case of a recursive matcher
  for (int i = 0; i < 100; ++i)
    alternating += "*a";
  EXPECT_TRUE(MatchSpec(longName, alternating + "*"));
  EXPECT_FALSE(MatchSpec(longName, alternating + "*b"));
}

struct ExtensionCase {
  const char* Name;
  bool NoExtension;
};

TEST(HasNoExtension, FollowsTheLastPeriodOfTheLastComponent) {
  // Only what follows the last backslash or colon counts, so the period in dir.x\abc is ignored. A
  // period at the very end leaves no extension, while .cfg is all extension.
  const ExtensionCase cases[] = {{"abc", true},          {"abc.", true},     {"chklist.", true},
                                 {"abc.txt", false},     {"a.b.c", false},   {".cfg", false},
                                 {"dir.x\\abc", true},   {"c.d:abc", true},  {"", true},
                                 {"file???._dd", false}, {"*", true},        {"*.", true},
                                 {"*.*", false},         {"dir\\a.b", false}};
  for (const auto& c : cases)
    EXPECT_EQ(HasNoExtension(c.Name), c.NoExtension) << c.Name;
}

// ---- Protections ---------------------------------------------------------------------------

struct ProtectCase {
  std::vector<std::string> Protections;
  const char* Folder;
  const char* Name;
  const char* ShortPath;  // nullptr: the short form cannot be had; "": same as the long one
  bool Protected;
};

TEST(IsProtected, CoversLongAndShortNamesAndFullPaths) {
  const ProtectCase cases[] = {
      {{"index.dat"}, "C:\\Cache", "INDEX.DAT", "", true},
      {{"index.dat"}, "C:\\Cache", "INDEX.DAT2", "", false},
      {{"~desktop.*"}, "C:\\Temp", "~desktop.ini", "", true},
      {{"C:\\Temp\\keep.tmp"}, "c:\\temp", "KEEP.TMP", "", true},
      {{"C:\\Temp\\keep.tmp"}, "C:\\Temp\\Sub", "KEEP.TMP", "", false},
      {{"VERYLO~1.*"}, "C:\\Temp", "Very long name.tmp", "C:\\Temp\\VERYLO~1.TMP", true},
      {{"VERYLO~1.*"}, "C:\\Temp", "Very long name.tmp", nullptr, false},
      // A full path protection names the short file name in the long folder.
      {{"C:\\Temp\\VERYLO~1.TMP"},
       "C:\\Temp",
       "Very long name.tmp",
       "C:\\TEMP~1\\VERYLO~1.TMP",
       true},
      {{"C:\\TEMP~1\\VERYLO~1.TMP"},
       "C:\\Temp",
       "Very long name.tmp",
       "C:\\TEMP~1\\VERYLO~1.TMP",
       false},
      // The first colon must be the second character to make a full path.
      {{"xC:\\Temp\\a.tmp"}, "C:\\Temp", "a.tmp", "", false},
      {{"::*"}, "C:\\Temp", "::x.tmp", "", true},
      {{"*.tmp", "C:\\x"}, "C:\\Temp", "a.tmp", "", true},
      {{"C:\\x", "*.bak", "*.TMP"}, "C:\\Temp", "a.tmp", "", true},
      {{}, "C:\\Temp", "a.tmp", "", false},
  };
  for (const auto& c : cases) {
    // A new stub for each case, so that short names do not carry over to the next one.
    TStubPlatform platform;
    const std::string full = std::string(c.Folder) + "\\" + c.Name;
    // An empty optional says that the short form cannot be had. For an empty ShortPath nothing is
    // registered.
    if (!c.ShortPath)
      platform.ShortNames[full] = std::nullopt;
    else if (*c.ShortPath)
      platform.ShortNames[full] = c.ShortPath;
    auto type = TJunkFileObj::Create();
    type->ProtectSpecs = c.Protections;
    // Both ways in must agree: the function that reads the specifications from the type, and the
    // matcher prepared from the same list.
    EXPECT_EQ(IsProtected(platform, *type, c.Folder, c.Name), c.Protected)
        << c.Folder << "\\" << c.Name;
    EXPECT_EQ(TProtectionMatcher(c.Protections).IsProtected(platform, c.Folder, c.Name),
              c.Protected)
        << "prepared: " << c.Folder << "\\" << c.Name;
  }
}

TEST(IsProtected, FullPathsCompareUnderTheUsersLocale) {
#ifdef _WIN32
  GTEST_SKIP() << "the user's locale here is the C library's; Windows folds by its own";
#endif
  // A protection's letters beyond a to z fold as the user's locale folds them.
  const char* previous = std::setlocale(LC_CTYPE, nullptr);
  // Copied, because the text behind the returned pointer may change with the next setlocale call.
  const std::string saved = previous ? previous : "C";
  ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr);
  TStubPlatform platform;
  const bool full =
      TProtectionMatcher({"c:\\TEMP\\ÉTÉ.TMP"}).IsProtected(platform, "C:\\Temp", "été.tmp");
  const bool spec = TProtectionMatcher({"ÉTÉ.TMP"}).IsProtected(platform, "C:\\Temp", "été.tmp");
  // The locale belongs to the whole process, so it is put back before the results are checked.
  std::setlocale(LC_CTYPE, saved.c_str());
  EXPECT_TRUE(full);
  EXPECT_FALSE(spec);  // the file specification matcher folds a to z only
}

TEST(IsProtected, EmptyListNeverAsksForTheShortName) {
  TStubPlatform platform;
  auto type = TJunkFileObj::Create();
  EXPECT_FALSE(IsProtected(platform, *type, "C:\\Temp", "a.tmp"));
  EXPECT_TRUE(TProtectionMatcher({}).Empty());
  EXPECT_FALSE(TProtectionMatcher({}).IsProtected(platform, "C:\\Temp", "a.tmp"));
  // With nothing to protect, the platform is not asked at all, neither by the function nor by the
  // prepared matcher.
  EXPECT_EQ(platform.ShortNameQueries, 0);
}

TEST(IsProtected, PathOfTheSystemLimitUsesTheLongNameOnly) {
  // The folder has 243 characters; with the separator and a name of 15 or 16 the path comes to 259
  // or 260.
  const std::string folder = "C:\\" + std::string(240, 'd');
  for (size_t nameLen : {15u, 16u}) {  // full path 259 and 260 characters
    const std::string name = std::string(nameLen - 4, 'n') + ".tmp";
    TStubPlatform platform;
    // Registered for both lengths, so that the failed match at 260 comes from the limit and not
    // from a lacking short name.
    platform.ShortNames[folder + "\\" + name] = folder + "\\SHORT~1.TMP";
    const bool viaShort = TProtectionMatcher({"short~1.tmp"}).IsProtected(platform, folder, name);
    EXPECT_EQ(viaShort, folder.size() + 1 + nameLen < 260) << nameLen;
    EXPECT_EQ(platform.ShortNameQueries, folder.size() + 1 + nameLen < 260 ? 1 : 0);
  }
}

}  // namespace
}  // namespace tidro

namespace tidro {
namespace {

TEST(IsProtected, ShortNameFromTheFakeBackendOnASandboxDrive) {
  test::TSandbox box;
  // The file must exist on disk, since the fake backend gives a short form only while it does.
  box.WriteFile("c/Temp/Very long name.tmp");
  TFakePlatform platform;
  platform.AddDrive('C', TDriveType::Fixed, box.Path("c"));
  platform.SetShortName("C:\\Temp\\Very long name.tmp", "VERYLO~1.TMP");
  const TProtectionMatcher bySpec({"VERYLO~1.*"});
  // The long folder joined to the short file name, in lower case: a full path is compared without
  // regard to case.
  const TProtectionMatcher byPath({"c:\\temp\\verylo~1.tmp"});

  EXPECT_TRUE(bySpec.IsProtected(platform, "C:\\Temp", "Very long name.tmp"));
  EXPECT_TRUE(byPath.IsProtected(platform, "C:\\Temp", "Very long name.tmp"));
  // Once the file is gone the short form cannot be had: only the long name is tested.
  std::filesystem::remove(box.Path("c/Temp/Very long name.tmp"));
  EXPECT_FALSE(bySpec.IsProtected(platform, "C:\\Temp", "Very long name.tmp"));
  EXPECT_FALSE(byPath.IsProtected(platform, "C:\\Temp", "Very long name.tmp"));
}

}  // namespace
}  // namespace tidro
